#include "platform/transcript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/blocking.h"
#include "platform/events.h"
#include "platform/text.h"

namespace plat::transcript {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A line written but not yet on file: its text is made when it is flushed, and its fields
// too when `later` holds them.
struct Line {
  std::uint32_t tick;
  std::string event;
  nlohmann::json fields;
  std::function<nlohmann::json()> later;
};
// Lines kept before they are written whatever the program does: memory stays bounded on a
// clock that never sleeps.
constexpr std::size_t kMaxPending = 256;

struct State {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::vector<Line> pending;
  std::vector<std::pair<std::string, std::function<nlohmann::json()>>> exitFields;

  ~State() { WritePending(); }

  void WritePending() {
    auto* f = file.get();
    if (!f || pending.empty()) return;  // most waits have nothing to write
    for (Line& pendingLine : pending) {
      if (pendingLine.later) pendingLine.fields = pendingLine.later();
      nlohmann::ordered_json line;
      line["tick"] = pendingLine.tick;
      line["event"] = std::move(pendingLine.event);
      for (auto& [key, value] : pendingLine.fields.items()) line[key] = std::move(value);
      const std::string text = line.dump();
      std::fputs(text.c_str(), f);
      std::fputc('\n', f);
    }
    pending.clear();
    std::fflush(f);
  }
};

State& state() {
  static State s;
  return s;
}

}  // namespace

Result<void> Open(const std::string& path) {
  Flush();  // what was kept for the file open until now
  // The lines are on file whenever the program waits.
  static const bool subscribed = (blocking::Subscribe(Flush), true);
  (void)subscribed;
  state().file.reset();
  // O_NOFOLLOW: a symbolic link is refused, not followed to the file it names. O_NONBLOCK:
  // opening a FIFO does not wait for a reader; the file is checked before it is emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0600);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) return Failure{"it is a symbolic link"};
    if (error == EISDIR) return Failure{"it is a folder"};
    if (error == ENXIO) return Failure{"it is not a regular file"};  // a FIFO without a reader
    return Failure{std::strerror(error)};
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return Failure{std::strerror(error)};
  }
  std::FILE* file = ::fdopen(fd, "w");
  if (!file) {
    const int error = errno;
    ::close(fd);
    return Failure{std::strerror(error)};
  }
  state().file.reset(file);
  return {};
}

bool IsOpen() { return state().file != nullptr; }

void Write(std::string_view event, nlohmann::json fields) {
  if (!state().file) return;
  state().pending.push_back(Line{std::uint32_t(TickCount()), std::string(event), std::move(fields), {}});
  if (state().pending.size() >= kMaxPending) Flush();
}

void WriteLater(std::string_view event, std::function<nlohmann::json()> fields) {
  if (!state().file) return;
  state().pending.push_back(
      Line{std::uint32_t(TickCount()), std::string(event), nlohmann::json(), std::move(fields)});
  if (state().pending.size() >= kMaxPending) Flush();
}

void Flush() { state().WritePending(); }

void Close() {
  Flush();
  state().file.reset();
}

std::string LatinText(const unsigned char* bytes, std::size_t length) {
  return text::Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

std::string LatinPascal(const unsigned char* pascal) { return LatinText(text::FromPascal(pascal)); }

void AddExitField(std::string name, std::function<nlohmann::json()> value) {
  state().exitFields.emplace_back(std::move(name), std::move(value));
}

nlohmann::json ExitFieldValues() {
  nlohmann::json fields = nlohmann::json::object();
  for (auto& [name, value] : state().exitFields) fields[name] = value();
  return fields;
}

void WriteExit(int status) {
  nlohmann::json fields = nlohmann::json::object();
  fields["status"] = status;
  for (auto& [name, value] : state().exitFields) fields[name] = value();
  Write("exit", std::move(fields));
  Close();
}

}  // namespace plat::transcript
