#pragma once
// The serial devices that the port list offers after COM1 to COM256 (Linux:
// USB adapters and the like by their stable names), and the port the window
// remembers: a COM name as it stands, a device by what it is, so that an
// adapter plugged in again is chosen again.

#include <string>
#include <vector>

#include "app/logic/dialog_window.h"
#include "platform/device_ports.h"

class DevicePortList {
 public:
  // `firstIndex`: where the devices start in the list `listId`, after the COM names.
  DevicePortList(int listId, int firstIndex) : m_listId(listId), m_firstIndex(firstIndex) {}

  // Lists the devices there are now, marked as existing ports are, in place
  // of those listed before. A device that was selected stays selected while
  // it is still there.
  void refresh(kvui::DialogWindow& window);
  // The port the entry at `index` opens: a device by its stable name's whole
  // path, a COM name as it stands.
  std::string portName(const kvui::DialogWindow& window, int index) const;
  // How the port at `index` is remembered: a device by its identity, a COM
  // name by its text.
  std::string rememberedName(const kvui::DialogWindow& window, int index) const;
  // The index of the device remembered as `name`; -1 when none or several
  // devices are it.
  int indexOfRemembered(const std::string& name) const;
  // The indexes of the devices listed.
  std::vector<int> indexes() const;

 private:
  const kv::DevicePort* portAt(int index) const;

  int m_listId;
  int m_firstIndex;
  std::vector<kv::DevicePort> m_ports;
};
