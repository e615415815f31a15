/*
 * Tests the mapping from the port name the host gives to a POSIX device path, and whether that
 * path is the null device. One table holds names that map: NUL in any letter case becomes
 * /dev/null with the null-device mark, COM1 to COM256 become /dev/ttyS0 to /dev/ttyS255, and every
 * other name is joined under /dev/ unless it already starts with a slash. A second test covers the
 * names that give no valid device: none, null, and names whose path would be too long.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/posix_device_name.h"

namespace dedado {
namespace {

// Only the mapping is tested: the serial devices of this machine are never opened in a test.
TEST(DeviceName, WindowsNamesKeepTheirMeaningAndOthersAreDevicePaths) {
  // One name, the path it must produce, and whether it must be marked as the null device; a
  // literal /dev/null is not marked.
  struct Case {
    const char* name;
    const char* path;
    bool nullDevice;
  };
  const Case cases[] = {
      {"NUL", "/dev/null", true},
      {"nul", "/dev/null", true},
      {"nUl", "/dev/null", true},
      {"COM1", "/dev/ttyS0", false},
      {"com2", "/dev/ttyS1", false},
      {"Com10", "/dev/ttyS9", false},
      {"COM256", "/dev/ttyS255", false},
      {"ttyUSB0", "/dev/ttyUSB0", false},
      {"ttyACM0", "/dev/ttyACM0", false},
      {"pts/3", "/dev/pts/3", false},
      {"/dev/pts/12", "/dev/pts/12", false},
      {"/dev/null", "/dev/null", false},
      // Not a COMn name: taken under /dev/ like any other name.
      {"COM0", "/dev/COM0", false},
      {"COM257", "/dev/COM257", false},
      {"COM01", "/dev/COM01", false},
      {"COM", "/dev/COM", false},
      {"COM1:", "/dev/COM1:", false},
      {"COMX", "/dev/COMX", false},
      {"NUL1", "/dev/NUL1", false},
      {"NU", "/dev/NU", false},
  };
  // Every name in the table, including the ones that are not COMn names, must give a valid device.
  for (const Case& c : cases) {
    const DevicePath device = devicePathFor(c.name);
    EXPECT_TRUE(device.valid()) << c.name;
    EXPECT_EQ(std::string(device.path.data()), c.path) << c.name;
    EXPECT_EQ(device.nullDevice, c.nullDevice) << c.name;
  }
}

TEST(DeviceName, NoNameAndNamesTooLongForAPathStandForNoDevice) {
  EXPECT_FALSE(devicePathFor("").valid());
  EXPECT_FALSE(devicePathFor(nullptr).valid());
  // A 26-character name under /dev/ makes a 31-character path and is accepted, 27 characters make
  // 32 and are refused, and a 32-character absolute name is refused as well, so the limit falls on
  // the whole path.
  EXPECT_TRUE(devicePathFor(std::string(26, 'x').c_str()).valid());
  EXPECT_FALSE(devicePathFor(std::string(27, 'x').c_str()).valid());
  EXPECT_FALSE(devicePathFor(("/" + std::string(31, 'x')).c_str()).valid());
}

}  // namespace
}  // namespace dedado
