/*
 * Maps what an operator types to station actions, either byte by byte through take(), which
 * remembers between calls an escape sequence under way and a preceding CR, or as whole lines
 * through stationLineKey().
 */
#include "cli/station/station.h"

namespace kvcli {

StationKeyPress StationKeys::take(char key) {
  switch (m_escape) {
    case Escape::Started:
      if (key == '[') {
        m_escape = Escape::Csi;
        return StationKey::None;
      }
      if (key == 'O') {
        m_escape = Escape::Ss3;
        return StationKey::None;
      }
      // An escape pressed on its own: the key after it counts.
      m_escape = Escape::None;
      break;
    case Escape::Csi:
      // Parameters and intermediates run from 0x20 to 0x3f; the final byte ends it.
      if (key < 0x20 || key > 0x3f) {
        m_escape = Escape::None;
      }
      // Bytes of a sequence are swallowed, its final byte included, so the '1' in ESC [ 1 ~ never
      // re-arms slot 1.
      return StationKey::None;
    case Escape::Ss3:
      m_escape = Escape::None;
      return StationKey::None;
    case Escape::None:
      break;
  }
  // CR LF counts as one press: '\r' gives Rearm and the '\n' after it None, while a lone '\n'
  // gives Rearm.
  const bool afterReturn = m_afterReturn;
  m_afterReturn = key == '\r';
  switch (key) {
    case '\x1b':
      m_escape = Escape::Started;
      return StationKey::None;
    case '\r':
      return StationKey::Rearm;
    case '\n':
      return afterReturn ? StationKey::None : StationKey::Rearm;
    case 'q':
    case 'Q':
      return StationKey::Quit;
    default:
      return key >= '1' && key <= '0' + kKeyedSlots
                 ? StationKeyPress(StationKey::RearmSlot, key - '0')
                 : StationKeyPress(StationKey::None);
  }
}

StationKeyPress stationLineKey(std::string line) {
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.size() == 1 && line[0] >= '1' && line[0] <= '0' + kKeyedSlots) {
    return {StationKey::RearmSlot, line[0] - '0'};
  }
  return line == "q" || line == "Q" ? StationKey::Quit : StationKey::Rearm;
}

}  // namespace kvcli
