/*
 * Keeps the device entries at the end of a combo list in step with m_ports: list entry
 * m_firstIndex + i stands for m_ports[i]. A refresh rebuilds both together, and the lookups turn a
 * list index into the name to open or the identity to remember, falling back to the entry's text
 * for COM names. An index taken before a refresh may mean another device after it.
 */
#include "app/logic/device_port_list.h"

#include <algorithm>
#include <filesystem>

#include "texts/ja.h"

namespace {

// The entry's text: a link's own name (its folder says only that it is one),
// or the node as it stands. The closed list shows a few letters of it, so
// the part that tells adapters apart comes first.
std::string entryText(const kv::DevicePort& port) {
  if (port.name == port.device.devicePath) {
    return port.name;
  }
  // A link such as /dev/serial/by-id/usb-A shows as usb-A; the char8_t text is then copied byte by
  // byte into a std::string.
  const std::u8string name = std::filesystem::path(port.name).filename().u8string();
  return {name.begin(), name.end()};
}

}  // namespace

// Null for COM names and for no selection: with m_firstIndex 256, index 257 gives position 1,
// while 255 and -1 fall below 0. The pointer holds only until the next refresh replaces m_ports.
const kv::DevicePort* DevicePortList::portAt(int index) const {
  const int position = index - m_firstIndex;
  if (position < 0 || position >= static_cast<int>(m_ports.size())) {
    return nullptr;
  }
  return &m_ports[static_cast<size_t>(position)];
}

void DevicePortList::refresh(kvui::DialogWindow& window) {
  const kv::DevicePort* selected = portAt(window.comboSelection(m_listId));
  // Copied out now, because assigning m_ports below leaves `selected` dangling.
  const std::string selectedIdentity = selected ? selected->identity : std::string();
  m_ports = kv::listDevicePorts();
  window.removeComboEntriesFrom(m_listId, m_firstIndex);
  for (const kv::DevicePort& port : m_ports) {
    const int index = m_firstIndex + static_cast<int>(&port - m_ports.data());
    window.addComboEntry(m_listId, entryText(port));
    window.markComboEntry(
        m_listId, index,
        texts::ja::devicePortNote(kv::describeDevice(port.device), port.device.serial));
  }
  // A selected COM name has no identity here, so its selection is left alone. A device that has
  // gone gives -1, which clears the selection.
  if (!selectedIdentity.empty()) {
    window.setComboSelection(m_listId, indexOfRemembered(selectedIdentity));
  }
}

std::string DevicePortList::portName(const kvui::DialogWindow& window, int index) const {
  const kv::DevicePort* port = portAt(index);
  return port ? port->name : window.comboEntry(m_listId, index);
}

std::string DevicePortList::rememberedName(const kvui::DialogWindow& window, int index) const {
  const kv::DevicePort* port = portAt(index);
  return port ? port->identity : window.comboEntry(m_listId, index);
}

int DevicePortList::indexOfRemembered(const std::string& name) const {
  const auto isIt = [&name](const kv::DevicePort& port) { return port.identity == name; };
  const auto found = std::find_if(m_ports.begin(), m_ports.end(), isIt);
  // Two devices with one identity can't be told apart, so neither is picked.
  if (found == m_ports.end() || std::count_if(m_ports.begin(), m_ports.end(), isIt) > 1) {
    return -1;
  }
  return m_firstIndex + static_cast<int>(found - m_ports.begin());
}

std::vector<int> DevicePortList::indexes() const {
  std::vector<int> all;
  for (size_t i = 0; i < m_ports.size(); ++i) {
    all.push_back(m_firstIndex + static_cast<int>(i));
  }
  return all;
}
