// A private sound server for a test process: pulseaudio with a null sink on a socket of its
// own, which Qt's sound devices then find through PULSE_SERVER. Start it before anything asks
// Qt for devices (Qt keeps the first answer).
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

namespace quorbel::soundtest {

class SoundServer {
 public:
  // False, with Problem() telling why, when pulseaudio is not installed or does not start.
  bool Start();
  ~SoundServer();
  const std::string& Problem() const { return problem_; }

 private:
  QTemporaryDir dir_;
  QProcess server_;
  std::string problem_;
};

// Points Qt at a server that is not there, so that it finds no sound device.
void HideSoundServers();

}  // namespace quorbel::soundtest
