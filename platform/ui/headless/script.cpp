/*
 * Turns a script's text into actions and file choices, one line at a time. ParseScript splits the
 * text on LF and drops a trailing CR. It breaks each line into words and skips blank lines and
 * comments, then hands the rest to ParseLine, which appends an Action or a FileChoice or returns a
 * message. The first message ends parsing and is reported with its line number. LoadScript reads a
 * whole file through ParseScript and then refuses any `rename` unless the run is simulated.
 */
#include "platform/ui/headless/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace plat::ui::headless {
namespace {

constexpr int kMaxItem = 255;                 // a dialog's item numbers fit one byte here
// 60 × 60 × 60 × 24 = 5184000, the limit quoted in the `wait` message.
constexpr long kMaxTicks = 60L * 60 * 60 * 24;  // a day: longer waits are typing errors

// The words are views into `line`, so they are valid only while the script text lives; a blank
// line gives none.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Skips the empty word that trailing spaces or tabs would otherwise add.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word must be a decimal within [lo, hi]. A leading '+' is skipped because from_chars
// rejects it, and a lone "+" fails on begin == end. "12x" fails on ptr != end, and overflow fails
// through ec.
std::optional<long> Number(std::string_view word, long lo, long hi) {
  long value = 0;
  const char* end = word.data() + word.size();
  const char* begin = word.data();
  if (!word.empty() && word[0] == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end || value < lo || value > hi) return std::nullopt;
  return value;
}

// Parses one line's words into `script`; an error message, or empty.
std::string ParseLine(const std::vector<std::string_view>& w, std::string_view rest, int lineNo,
                      Script& script) {
  Action a;
  a.line = lineNo;
  const std::string_view verb = w[0];
  // True only when exactly n words follow the verb: "click 3 4" has three words, so args(1) fails
  // and so does the click.
  auto args = [&](std::size_t n) { return w.size() == n + 1; };
  if (verb == "click") {
    const auto item = args(1) ? Number(w[1], 1, kMaxItem) : std::nullopt;
    if (!item) return "click needs one item number from 1 to 255";
    a.kind = ActionKind::kClick;
    a.item = int(*item);
  } else if (verb == "close") {
    if (!args(0)) return "close takes nothing after it";
    a.kind = ActionKind::kClose;
  } else if (verb == "drag") {
    const auto dh = args(2) ? Number(w[1], -4000, 4000) : std::nullopt;
    const auto dv = args(2) ? Number(w[2], -4000, 4000) : std::nullopt;
    if (!dh || !dv) return "drag needs two offsets in pixels, across then down (-4000 to 4000)";
    a.kind = ActionKind::kDrag;
    a.dh = int(*dh);
    a.dv = int(*dv);
  } else if (verb == "key") {
    if (!args(1)) return "key needs one key: return, enter or escape";
    if (w[1] == "return") {
      a.key = kReturnCharCode;
    } else if (w[1] == "enter") {
      a.key = kEnterCharCode;
    } else if (w[1] == "escape") {
      a.key = kEscapeCharCode;
    } else {
      return "unknown key '" + std::string(w[1]) + "' (return, enter or escape)";
    }
    a.kind = ActionKind::kKey;
  } else if (verb == "alert") {
    if (!args(1) || (w[1] != "ok" && w[1] != "cancel")) return "alert needs ok or cancel";
    a.kind = ActionKind::kAlert;
    a.answer = w[1] == "ok" ? kAlertStdAlertOKButton : kAlertStdAlertCancelButton;
  } else if (verb == "wait") {
    if (args(2) && w[1] == "active") {
      const auto item = Number(w[2], 1, kMaxItem);
      if (!item) return "wait active needs one item number from 1 to 255";
      a.kind = ActionKind::kWaitActive;
      a.item = int(*item);
    } else {
      const auto ticks = args(1) ? Number(w[1], 0, kMaxTicks) : std::nullopt;
      if (!ticks) return "wait needs a number of ticks (0 to 5184000) or 'active' and an item";
      a.kind = ActionKind::kWaitTicks;
      a.ticks = UInt32(*ticks);
    }
  } else if (verb == "rename") {
    if (!args(2)) return "rename needs two paths: the file and its new name";
    a.kind = ActionKind::kRename;
    a.from = std::string(w[1]);
    a.to = std::string(w[2]);
  } else if (verb == "choose") {
    if (w.size() < 2) return "choose needs a path or cancel";
    // Only a lone "cancel" cancels: "choose cancel x" chooses the path "cancel x".
    if (args(1) && w[1] == "cancel") {
      script.choices.push_back(FileChoice{true, {}});
    } else {
      script.choices.push_back(FileChoice{false, std::string(rest)});
    }
    // Choices go to script.choices, not to the actions, so no Action is pushed for them.
    return {};
  } else {
    return "unknown action '" + std::string(verb) + "'";
  }
  script.actions.push_back(a);
  return {};
}

}  // namespace

Result<Script> ParseScript(std::string_view text) {
  Script script;
  int lineNo = 0;
  std::size_t pos = 0;
  // `<=` gives a last line without a newline its own pass; text ending in '\n' adds one empty
  // pass, which is skipped.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // Accepts CRLF line ends; the file is read in binary, so the CR arrives here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Words(line);
    // Only a first word starting with '#' makes a comment; a '#' further on is part of the words.
    if (words.empty() || words[0][0] == '#') continue;
    // `choose` takes the rest of the line as it stands, spaces included.
    std::string_view rest = line.substr(std::size_t(words[0].data() - line.data()) + words[0].size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    const std::string message = ParseLine(words, rest, lineNo, script);
    // Stops at the first bad line; nothing parsed so far is returned.
    if (!message.empty()) return Failure{"line " + std::to_string(lineNo) + ": " + message};
  }
  return script;
}

Result<Script> LoadScript(const std::string& path, bool simulated) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{"script " + path + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  auto script = ParseScript(text.str());
  if (!script) return Failure{"script " + path + ": " + script.error()};
  // Checked after parsing, so a syntax error anywhere is reported before a refused rename, and the
  // first rename names the line.
  for (const Action& a : script->actions) {
    if (a.kind == ActionKind::kRename && !simulated)
      return Failure{"script " + path + ": line " + std::to_string(a.line) +
                     ": rename works only with --simulate"};
  }
  return script;
}

}  // namespace plat::ui::headless
