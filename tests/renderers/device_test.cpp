/*
 * Gives the QCoreApplication made for each DeviceTest its argument count and program name.
 */
#include "device_test.h"

namespace quorbel::soundtest {

int DeviceTest::argc_ = 1;
char* DeviceTest::argv_[] = {const_cast<char*>("renderers_tests"), nullptr};

}  // namespace quorbel::soundtest
