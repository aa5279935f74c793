#include "platform/ui/terminal/draw.h"

#include <algorithm>
#include <vector>

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/text/outside_text.h"
#include "platform/text/translate.h"

namespace plat::ui::terminal {
namespace {

// Writes `text` (Printable) at row, col, clipped to the columns [clipLeft, clipRight) and
// the screen. Columns, not bytes: a Japanese character takes two.
void Put(int row, int col, const std::string& text, int attr, int clipLeft, int clipRight) {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (row < 0 || row >= rows) return;
  clipLeft = std::max(clipLeft, 0);
  clipRight = std::min(clipRight, cols);
  int skip = std::max(0, clipLeft - col);
  const int start = col + skip;
  const int room = clipRight - start;
  if (room <= 0 || skip >= Columns(text)) return;
  const std::string part = SliceColumns(text, skip, room);
  ::attrset(attr);
  ::mvaddnstr(row, start, part.c_str(), int(part.size()));
  ::attrset(A_NORMAL);
}

void Box(int top, int left, int rows, int cols, int attr) {
  // Blanked first, edges included: a wide character under an edge is then gone as a
  // whole before the edge is drawn, rather than half overwritten.
  for (int r = top; r < top + rows; ++r) ::mvhline(r, left, ' ', cols);
  ::attrset(attr);
  ::mvaddch(top, left, ACS_ULCORNER);
  ::mvhline(top, left + 1, ACS_HLINE, cols - 2);
  ::mvaddch(top, left + cols - 1, ACS_URCORNER);
  ::mvvline(top + 1, left, ACS_VLINE, rows - 2);
  ::mvvline(top + 1, left + cols - 1, ACS_VLINE, rows - 2);
  ::mvaddch(top + rows - 1, left, ACS_LLCORNER);
  ::mvhline(top + rows - 1, left + 1, ACS_HLINE, cols - 2);
  ::mvaddch(top + rows - 1, left + cols - 1, ACS_LRCORNER);
  ::attrset(A_NORMAL);
}

// A label centred in `width` columns starting at `left`.
int Centred(int left, int width, const std::string& label) {
  return left + std::max(0, (width - Columns(label)) / 2);
}

void DrawItem(const Screen& screen, const ItemState& item, const Cells& cells, int row0, int col0,
              int clipRight, bool isDefault, bool focused) {
  const int top = row0 + cells.top;
  const int left = col0 + cells.left;
  const int right = std::min(col0 + cells.right, clipRight);
  const int width = right - left;
  const int dim = item.active ? 0 : int(A_DIM);
  switch (item.kind) {
    case ItemKind::kPushButton: {
      const std::string face = ButtonText(item.title, isDefault, item.active);
      const int at = Centred(left, width, face);
      int attr = dim | (isDefault && item.active ? int(A_BOLD) : 0);
      if (focused) {
        attr |= int(A_REVERSE);
        Put(top, at - 1, ">", int(A_BOLD), left, right);
        Put(top, at + Columns(face), "<", int(A_BOLD), left, right);
      }
      Put(top, at, face, attr, left, right);
      break;
    }
    case ItemKind::kStateMarker: {
      const int attr = item.active ? int(A_BOLD) | screen.Attribute(Ink::kLit) : int(A_DIM);
      Put(top, left, MarkerText(item.title, item.active), attr, left, right);
      break;
    }
    case ItemKind::kCheckBox:
    case ItemKind::kRadioButton: {
      const bool box = item.kind == ItemKind::kCheckBox;
      std::string mark = item.value == 0 ? " " : (item.value == 2 && box ? "-" : (box ? "x" : "o"));
      const std::string face = (box ? "[" : "(") + mark + (box ? "] " : ") ") + Printable(item.title);
      Put(top, left, face, dim | (focused ? int(A_REVERSE) : 0), left, right);
      break;
    }
    case ItemKind::kPopup:
      Put(top, left, Printable(item.title) + " " + std::to_string(item.value) + " v", dim, left,
          right);
      break;
    case ItemKind::kStaticText: {
      const auto lines = WrapText(item.text, width, cells.Rows());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        Put(top + int(i), left, lines[i], dim, left, right);
      }
      break;
    }
    case ItemKind::kEditText: {
      // Outside text, escaped by the one rule (its CR and LF included) before it is cut, on
      // one line; the program's own text (the status line) as it is, on the rows it has.
      const auto lines = item.ownText ? WrapText(item.text, width, cells.Rows())
                                      : WrapText(text::EscapeOutsideText(item.text), width, 1);
      for (std::size_t i = 0; i < std::max<std::size_t>(lines.size(), 1); ++i) {
        std::string shown = i < lines.size() ? lines[i] : std::string();
        shown.append(std::size_t(std::max(0, width - Columns(shown))), ' ');
        Put(top + int(i), left, shown, dim | int(A_UNDERLINE), left, right);
      }
      break;
    }
    case ItemKind::kProgressBar: {
      const std::string bar = BarText(item, width);
      const std::size_t filled = bar.find_first_not_of('#');
      const std::size_t hashes = filled == std::string::npos ? bar.size() : filled;
      Put(top, left, bar.substr(0, hashes), dim | int(A_BOLD) | screen.Attribute(Ink::kBar), left,
          right);
      Put(top, left + int(hashes), bar.substr(hashes), dim, left, right);
      break;
    }
    case ItemKind::kUser: break;
  }
}

const char* AlertName(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return _("Stop");
    case kAlertCautionAlert: return _("Caution");
    case kAlertNoteAlert: return _("Note");
    default: return _("Alert");
  }
}

const char* AlertIcon(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return "(X)";
    case kAlertCautionAlert: return "/!\\";
    case kAlertNoteAlert: return "(i)";
    default: return "   ";
  }
}

Ink AlertInk(AlertType type) {
  switch (type) {
    case kAlertStopAlert: return Ink::kStop;
    case kAlertCautionAlert: return Ink::kCaution;
    case kAlertNoteAlert: return Ink::kNote;
    default: return Ink::kFrame;
  }
}

}  // namespace

void ScreenSize(int* rows, int* cols) { getmaxyx(stdscr, *rows, *cols); }

void DrawWindow(const Screen& screen, const WindowView& view, const std::string& title,
                const Placement& at, int defaultItem, int focus) {
  const Cells content = ContentCells(view.content, view.spread);
  const int frameRows = content.Rows() + 2;
  const int frameCols = content.Cols() + 2;
  const int frame = screen.Attribute(Ink::kFrame);
  Box(at.top, at.left, frameRows, frameCols, frame);
  const int inside = at.left + frameCols - 1;  // the right edge's column
  if (view.closeBox.right > view.closeBox.left) {
    Put(at.top, at.left + kCloseBoxLeft, "[q]", frame | int(A_BOLD), at.left + 1, inside);
  }
  // Appended in place: GCC 12 in Release warns (-Wrestrict) on `" " + std::string(...)`.
  std::string shown = " ";
  shown += Printable(title);
  shown += ' ';
  const int titleLeft = at.left + kCloseBoxLeft + kCloseBoxCols + 1;
  const int titleWidth = inside - titleLeft;
  if (title.size() > 0) {
    Put(at.top, Centred(titleLeft, titleWidth, shown), shown, frame | int(A_BOLD), titleLeft, inside);
  }
  for (std::size_t i = 0; i < view.items.size(); ++i) {
    const ItemState& item = view.items[i];
    if (!item.visible) continue;
    const int number = int(i) + 1;
    Cells cells = ItemCells(item.kind, item.bounds, view.spread);
    // A text of the program's (a static text, the status line) may run on into the empty
    // rows under its box, down to the next item below it or the content's bottom: a longer
    // translation still shows whole where there is room.
    if (item.kind == ItemKind::kStaticText || (item.kind == ItemKind::kEditText && item.ownText)) {
      int bottom = content.Rows();
      for (const ItemState& other : view.items) {
        if (&other == &item || !other.visible) continue;
        const Cells o = ItemCells(other.kind, other.bounds, view.spread);
        if (o.top >= cells.bottom && o.left < cells.right && o.right > cells.left)
          bottom = std::min(bottom, o.top);
      }
      cells.bottom = std::max(cells.bottom, bottom);
    }
    DrawItem(screen, item, cells, at.ContentTop(), at.ContentLeft(), inside,
             number == defaultItem, number == focus);
  }
}

void DrawHelp(const Screen&, const WindowView& view, const Placement& at) {
  int rows = 0;
  int cols = 0;
  ScreenSize(&rows, &cols);
  const int row = at.top + ContentCells(view.content, view.spread).Rows() + 2;
  if (row >= rows) return;
  std::string help = _("Tab/arrows: choose  Space: press  Return: default button");
  if (view.closeBox.right > view.closeBox.left) help += std::string("  ") + _("q or Ctrl-C: close");
  Put(row, std::max(0, (cols - Columns(help)) / 2), help, int(A_DIM), 0, cols);
}

bool DrawAlert(const Screen& screen, const AlertRequest& alert, int focus, AlertButtons* buttons,
               int* needRows, int* needCols) {
  int rows = 0;
  int cols = 0;
  ScreenSize(&rows, &cols);
  constexpr int kNarrowest = 40;  // room for the buttons and a few words a line
  std::string help = _("Return: OK");
  if (alert.hasCancel) help += std::string("  ") + _("Esc: Cancel  Tab: choose  Space: press");
  // 64 columns, or as many as the key help needs inside the edges, as far as the screen goes.
  const int width = std::min(cols, std::max(64, Columns(help) + 4));
  const int textWidth = width - 4 - 4;  // the edges with a space each, the icon's column
  *needCols = kNarrowest;
  *needRows = 8;
  if (width < kNarrowest) return false;
  std::vector<std::string> lines = WrapText(alert.text, textWidth, 12);
  if (!alert.explanation.empty()) {
    lines.emplace_back();
    for (auto& l : WrapText(alert.explanation, textWidth, 8)) lines.push_back(std::move(l));
  }
  // The edges, a blank line above and below the text, the buttons and the key help.
  const int height = int(lines.size()) + 6;
  *needRows = height;
  if (height > rows) return false;
  const int top = (rows - height) / 2;
  const int left = (cols - width) / 2;
  const int ink = screen.Attribute(AlertInk(alert.type));
  Box(top, left, height, width, ink);
  const std::string name = std::string(" ") + AlertName(alert.type) + " ";
  Put(top, Centred(left, width, name), name, ink | int(A_BOLD), left + 1, left + width - 1);
  Put(top + 2, left + 2, AlertIcon(alert.type), ink | int(A_BOLD), left + 1, left + width - 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Put(top + 2 + int(i), left + 6, lines[i], 0, left + 1, left + width - 1);
  }
  const int buttonRow = top + height - 3;
  const std::string ok = ButtonText(_("OK"), true, true);
  const std::string cancel = ButtonText(_("Cancel"), false, true);
  const int okLeft = left + width - 3 - Columns(ok);
  buttons->ok = Cells{buttonRow, okLeft, buttonRow + 1, okLeft + Columns(ok)};
  buttons->cancel = Cells{};
  auto drawButton = [&](const std::string& face, int at, bool focused) {
    Put(buttonRow, at, face, focused ? int(A_REVERSE | A_BOLD) : 0, left + 1, left + width - 1);
    if (focused) {
      Put(buttonRow, at - 1, ">", int(A_BOLD), left + 1, left + width - 1);
      Put(buttonRow, at + Columns(face), "<", int(A_BOLD), left + 1, left + width - 1);
    }
  };
  drawButton(ok, okLeft, focus == kAlertStdAlertOKButton);
  if (alert.hasCancel) {
    const int cancelLeft = okLeft - 3 - Columns(cancel);
    buttons->cancel = Cells{buttonRow, cancelLeft, buttonRow + 1, cancelLeft + Columns(cancel)};
    drawButton(cancel, cancelLeft, focus == kAlertStdAlertCancelButton);
  }
  Put(top + height - 2, Centred(left, width, help), help, int(A_DIM), left + 1, left + width - 1);
  return true;
}

void DrawTooSmall(int needRows, int needCols) {
  int rows = 0;
  int cols = 0;
  ScreenSize(&rows, &cols);
  // TRANSLATORS: the columns and rows the dialog needs, then the terminal's columns and rows.
  const std::string note = text::Format(
      _("The terminal is too small for the dialog.\nIt needs %d columns and %d rows; it has %d "
        "and %d.\nMake the window larger to go on.\nKeys and clicks are ignored until then."),
      needCols, needRows, cols, rows);
  const auto lines = WrapText(note, cols, rows);
  const int top = std::max(0, (rows - int(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    Put(top + int(i), std::max(0, (cols - Columns(line)) / 2), line, int(A_BOLD), 0, cols);
  }
}

}  // namespace plat::ui::terminal
