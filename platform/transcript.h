// The transcript: one JSON object per line of what a user sees and what crosses the USB
// link, each with the tick of the moment. Written only when --transcript names a file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace plat::transcript {

// Opens the transcript file. It is created with mode 0600 (it can hold serial numbers;
// the umask can only narrow it); an existing regular file is emptied and written again.
// A failure says why, without the path: a symbolic link is not followed, and a path that
// exists but is not a regular file (a folder, a FIFO, a device) is refused without
// waiting for a reader. From the first Open on, Flush runs whenever the program is about
// to block (blocking.h).
Result<void> Open(const std::string& path);
bool IsOpen();
// Writes one event: `fields` gets "tick" (the current TickCount) and "event" added in front.
// The line is kept in the transcript's buffer until the next Flush.
void Write(std::string_view event, nlohmann::json fields = nlohmann::json::object());
// The same, for a line written in the middle of a burst of work (a transfer's lines, two a
// chunk): `fields` holds the values it needs by copy and makes the fields only when the
// line is written, while the program waits, so that the burst pays for one small closure
// instead of an object per field.
void WriteLater(std::string_view event, std::function<nlohmann::json()> fields);
// Writes the buffered lines to the file. Runs whenever the program is about to block (a
// sleep on the real clock, a wait for the user, a USB call that waits for the device), so
// that the file holds every line while the program waits and nothing of a burst of
// work is written in the middle of it: a transfer writes its lines while the link moves
// the next chunk, not between a chunk's completion and the next write.
void Flush();
// Flushes and closes; later writes are dropped.
void Close();

// Texts go into the transcript byte for byte: each byte b becomes the character U+00bb.
std::string LatinText(const unsigned char* bytes, std::size_t length);
inline std::string LatinText(std::string_view bytes) {
  return LatinText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}
// A Pascal string's characters, as above.
std::string LatinPascal(const unsigned char* pascal);

// Services that have something to say in the final "exit" event register it here (the
// simulated printers report their end state as "printers").
void AddExitField(std::string name, std::function<nlohmann::json()> value);
// The registered fields' values now, as one object.
nlohmann::json ExitFieldValues();
// Writes {"event":"exit","status":S, ...registered fields} and closes the transcript.
void WriteExit(int status);

}  // namespace plat::transcript
