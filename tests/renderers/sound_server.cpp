/*
 * Runs pulseaudio as a child process with a null sink and a unix socket inside a temporary folder,
 * then sets PULSE_SERVER so that later sound clients in this process connect to it. Start returns
 * false with the reason kept in problem_ at each step that fails: no program, no folder, no start,
 * or no socket. The destructor asks a running server to end and kills it if it is still running
 * after five seconds. HideSoundServers sets PULSE_SERVER to a socket path that does not exist.
 */
#include "sound_server.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>

namespace quorbel::soundtest {

bool SoundServer::Start() {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
  if (program.isEmpty()) {
    problem_ = "the pulseaudio program is not installed (scripts/deps.txt takes pipewire-pulse in its place)";
    return false;
  }
  if (!dir_.isValid()) {
    problem_ = "no temporary folder for the sound server";
    return false;
  }
  // The socket lives in the temporary folder, which also serves as the server's home, so nothing
  // outside it is touched.
  const QString socket = dir_.filePath(QStringLiteral("native"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Its own home and runtime folders: no cookie, configuration or socket of a user's server.
  environment.insert(QStringLiteral("HOME"), dir_.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
  environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.path());
  server_.setProcessEnvironment(environment);
  // Merged channels let the failure message below read stdout and stderr together.
  server_.setProcessChannelMode(QProcess::MergedChannels);
  server_.start(
      program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--load=module-null-sink sink_name=quiet"),
                QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
  if (!server_.waitForStarted(5000)) {
    problem_ = "pulseaudio does not start: " + server_.errorString().toStdString();
    return false;
  }
  // Waits up to 100 polls of 50 ms, about five seconds, for the socket, stopping early if the
  // process has exited.
  for (int waited = 0; waited < 100 && !QFileInfo::exists(socket); ++waited) {
    if (server_.state() != QProcess::Running) break;
    QThread::msleep(50);
  }
  if (!QFileInfo::exists(socket)) {
    // Gives an exiting process a moment to finish before its output is read.
    server_.waitForFinished(100);
    problem_ = "pulseaudio gives no socket: " + server_.readAll().toStdString();
    return false;
  }
  ::setenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit().constData(), 1);
  return true;
}

SoundServer::~SoundServer() {
  if (server_.state() == QProcess::NotRunning) return;
  server_.terminate();
  // Kills the server only if it has not ended five seconds after terminate.
  if (!server_.waitForFinished(5000)) {
    server_.kill();
    server_.waitForFinished(5000);
  }
}

void HideSoundServers() {
  ::setenv("PULSE_SERVER", "unix:/nonexistent/quorbel-no-sound-server", 1);
}

}  // namespace quorbel::soundtest
