// The application object Qt's sound devices want, made for each test.
#pragma once

#include <gtest/gtest.h>
#include <QCoreApplication>

namespace quorbel::soundtest {

class DeviceTest : public ::testing::Test {
 protected:
  static int argc_;
  static char* argv_[];
  QCoreApplication application_{argc_, argv_};
};

}  // namespace quorbel::soundtest
