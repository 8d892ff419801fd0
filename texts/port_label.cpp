/*
 * Adds the device to the port's name only where it helps.
 */
#include "texts/port_label.h"

std::string portLabel(const std::string& port, const std::string& device) {
  const bool isPath = device.find_first_of("/\\") != std::string::npos;
  return !isPath || device == port ? port : port + " (" + device + ")";
}
