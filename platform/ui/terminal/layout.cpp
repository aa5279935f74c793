#include "platform/ui/terminal/layout.h"

#include <algorithm>

#include "platform/text/utf8.h"

namespace plat::ui::terminal {
namespace {

// Division that rounds towards minus infinity, so that negative coordinates map to the
// cells left of and above zero.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool SingleRow(ItemKind kind) { return kind != ItemKind::kStaticText && kind != ItemKind::kUser; }

bool Inside(Point p, const Rect& r) {
  return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

Point Middle(const Rect& r) {
  return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
}

}  // namespace

int Spread::Column(int x) const { return FloorDiv(x * steps, kCellWidth * kSpreadUnit); }

int Spread::Pixel(int column) const {
  return FloorDiv((2 * column + 1) * kCellWidth * kSpreadUnit, 2 * steps);
}

Cells ContentCells(const Rect& content, Spread spread) {
  const int height = std::max(0, content.bottom - content.top);
  const int width = std::max(0, content.right - content.left);
  const int across = kCellWidth * kSpreadUnit;
  return Cells{0, 0, (height + kCellHeight - 1) / kCellHeight, (width * spread.steps + across - 1) / across};
}

Cells ItemCells(ItemKind kind, const Rect& bounds, Spread spread) {
  const int height = std::max(0, bounds.bottom - bounds.top);
  int rows = std::max(1, (height + kCellHeight / 2) / kCellHeight);
  if (SingleRow(kind)) rows = 1;
  const int middleRow = FloorDiv((bounds.top + bounds.bottom) / 2, kCellHeight);
  Cells c;
  c.top = middleRow - (rows - 1) / 2;
  c.bottom = c.top + rows;
  c.left = spread.Column(bounds.left);
  c.right = std::max(c.left + 1, spread.Column(bounds.right));
  return c;
}

namespace {

// The columns of the longest line of a text broken at its carriage returns (and newlines).
int LongestLine(std::string_view text) {
  int longest = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    longest = std::max(longest, Columns(Printable(text.substr(start, end - start))));
    if (end >= text.size()) break;
    start = end + 1;
  }
  return longest;
}

// Whether every text fits at `spread`: each item's in its cells (as far as the content
// shows them), the title between the close box and the frame's right edge.
bool FitsAt(Spread spread, const Rect& content, int titleColumns, const std::vector<ItemState>& items,
            const std::vector<int>& needed) {
  const int cols = ContentCells(content, spread).Cols();
  // The title bar: the close box and a space before the title, " title ", the corner.
  if (titleColumns > 0 && titleColumns + 2 > cols - kCloseBoxLeft - kCloseBoxCols) return false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (needed[i] == 0) continue;
    const Cells cells = ItemCells(items[i].kind, items[i].bounds, spread);
    if (std::min(cells.right, cols) - cells.left < needed[i]) return false;
  }
  return true;
}

}  // namespace

int ColumnsNeeded(const ItemState& item, bool isDefault) {
  if (!item.visible) return 0;
  switch (item.kind) {
    case ItemKind::kPushButton: return Columns(ButtonText(item.title, isDefault, item.active));
    case ItemKind::kStateMarker: return Columns(MarkerText(item.title, item.active));
    case ItemKind::kCheckBox:
    case ItemKind::kRadioButton: return 4 + Columns(Printable(item.title));  // "[x] " or "(o) "
    case ItemKind::kStaticText: return LongestLine(item.text);
    case ItemKind::kEditText:
    case ItemKind::kPopup:
    case ItemKind::kProgressBar:
    case ItemKind::kUser: return 0;
  }
  return 0;
}

Spread SpreadFor(const Rect& content, std::string_view title, const std::vector<ItemState>& items,
                 int defaultItem) {
  std::vector<int> needed(items.size(), 0);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Rect& b = items[i].bounds;
    if (b.right > b.left) needed[i] = ColumnsNeeded(items[i], int(i) + 1 == defaultItem);
  }
  const int titleColumns = title.empty() ? 0 : Columns(Printable(title));
  // The cells of an item do not grow steadily with the factor (its left edge may move a
  // column before its right edge does), so each step is tried in turn from the smallest.
  for (Spread spread; spread.steps < kMostSpread; ++spread.steps) {
    if (FitsAt(spread, content, titleColumns, items, needed)) return spread;
  }
  return Spread{kMostSpread};
}

bool PlaceWindow(int rows, int cols, const Cells& content, int shiftRows, int shiftCols,
                 Placement* placement) {
  const int frameRows = content.Rows() + 2;  // title bar and bottom edge
  const int frameCols = content.Cols() + 2;
  if (frameRows > rows || frameCols > cols) return false;
  const int top = (rows - frameRows) / 2 + shiftRows;
  const int left = (cols - frameCols) / 2 + shiftCols;
  placement->top = std::clamp(top, 0, rows - frameRows);
  placement->left = std::clamp(left, 0, cols - frameCols);
  return true;
}

bool PointForCell(const WindowView& view, const Placement& at, int row, int col, Point* where) {
  const Cells content = ContentCells(view.content, view.spread);
  const int r = row - at.ContentTop();
  const int c = col - at.ContentLeft();
  // The middle of the cell, in global pixels; in a spread window the last column may
  // stand for less than a whole cell, whose middle is then the content's last pixel.
  const int across = c >= 0 && c < content.Cols()
                         ? std::min(view.spread.Pixel(c), view.content.right - view.content.left - 1)
                         : view.spread.Pixel(c);
  const Point cell{SInt16(view.content.top + r * kCellHeight + kCellHeight / 2),
                   SInt16(view.content.left + across)};
  if (row == at.top && col > at.left && col <= at.left + content.Cols()) {
    const int fromLeft = col - at.left;
    if (view.closeBox.right > view.closeBox.left && fromLeft >= kCloseBoxLeft &&
        fromLeft < kCloseBoxLeft + kCloseBoxCols) {
      *where = Middle(view.closeBox);
      return true;
    }
    // Anywhere else on the bar: a point on it under that column, clear of the close box.
    Point p{SInt16((view.titleBar.top + view.titleBar.bottom) / 2), cell.h};
    if (Inside(p, view.closeBox)) p.h = SInt16(view.closeBox.right);
    *where = p;
    return true;
  }
  if (!content.Contains(r, c)) return false;
  for (const ItemState& item : view.items) {
    if (item.visible && ItemCells(item.kind, item.bounds, view.spread).Contains(r, c)) {
      const Point m = Middle(item.bounds);
      *where = Point{SInt16(view.content.top + m.v), SInt16(view.content.left + m.h)};
      return true;
    }
  }
  *where = cell;
  return true;
}

int Percent(const ItemState& bar) {
  const long span = long(bar.maximum) - long(bar.minimum);
  if (span <= 0) return 0;
  const long v = std::clamp(long(bar.value), long(bar.minimum), long(bar.maximum));
  return int((v - bar.minimum) * 100 / span);
}

std::string BarText(const ItemState& bar, int width) {
  const int percent = Percent(bar);
  std::string number = std::to_string(percent) + "%";
  number.insert(0, std::size_t(std::max(0, 4 - int(number.size()))), ' ');
  const int cells = width - int(number.size()) - 1;
  if (cells < 1) return number.substr(std::size_t(std::max(0, int(number.size()) - width)));
  const int filled = cells * percent / 100;
  return std::string(std::size_t(filled), '#') + std::string(std::size_t(cells - filled), '-') +
         " " + number;
}

std::string ButtonText(std::string_view title, bool isDefault, bool active) {
  const std::string t = Printable(title);
  if (!active) return (isDefault ? "   " : "  ") + t + (isDefault ? "   " : "  ");
  return (isDefault ? "[[ " : "[ ") + t + (isDefault ? " ]]" : " ]");
}

std::string MarkerText(std::string_view title, bool active) {
  return (active ? "(*) " : "( ) ") + Printable(title);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const text::Utf8Char c = text::DecodeUtf8(text, at);
    if (c.code == '\t') {
      out += ' ';
    } else if (c.valid && c.code >= 0x20 && c.code != 0x7F && (c.code < 0x80 || text::CharColumns(c.code) > 0)) {
      out.append(text.substr(at, c.length));
    } else {
      out += '?';
    }
    at += c.length;
  }
  return out;
}

namespace {

// The cells a character of a printable text takes: 1 for ASCII, 2 for a wide character.
int CharCells(const text::Utf8Char& c) { return c.code < 0x80 ? 1 : std::max(0, text::CharColumns(c.code)); }

}  // namespace

int Columns(std::string_view printable) {
  int columns = 0;
  for (std::size_t at = 0; at < printable.size();) {
    const text::Utf8Char c = text::DecodeUtf8(printable, at);
    columns += CharCells(c);
    at += c.length;
  }
  return columns;
}

std::string SliceColumns(std::string_view printable, int from, int count) {
  std::string out;
  if (count <= 0) return out;
  const int to = from + count;
  int column = 0;
  for (std::size_t at = 0; at < printable.size() && column < to;) {
    const text::Utf8Char c = text::DecodeUtf8(printable, at);
    const int width = CharCells(c);
    if (column >= from && column + width <= to) {
      out.append(printable.substr(at, c.length));
    } else {
      // A wide character cut by an edge: its columns inside the slice stay blank.
      for (int col = column; col < column + width; ++col)
        if (col >= from && col < to) out += ' ';
    }
    column += width;
    at += c.length;
  }
  return out;
}

namespace {

// Marks a line of Japanese text does not start with, and those it does not end with.
bool ClosingMark(char32_t c) {
  switch (c) {
    case U'、': case U'。': case U'」': case U'』': case U'）': case U'！': case U'？':
    case U'：': case U'ー': case U'・': case U'…': case U'，': case U'．':
      return true;
    default:
      return false;
  }
}
bool OpeningMark(char32_t c) { return c == U'「' || c == U'『' || c == U'（'; }

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, int maxLines) {
  std::vector<std::string> lines;
  if (width < 1 || maxLines < 1) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    std::string paragraph = Printable(text.substr(start, end - start));
    // Break the paragraph at the last space that fits, or cut a word that fills a line
    // (a Japanese sentence, which has no spaces, is cut between its characters).
    bool wrapped = false;
    do {
      if (int(lines.size()) == maxLines) return lines;
      if (Columns(paragraph) <= width) {
        if (!wrapped || !paragraph.empty()) lines.push_back(std::move(paragraph));
        break;
      }
      wrapped = true;
      // The bytes of the characters that fit, and the last place among them where the line
      // may break: a space (dropped), or between two characters where one is wide (Japanese
      // breaks between its characters, though not before a closing mark nor after an
      // opening one).
      std::size_t fits = 0;
      std::size_t space = std::string::npos;
      std::size_t between = 0;
      int column = 0;
      char32_t previous = 0;
      int previousWidth = 0;
      for (std::size_t at = 0; at < paragraph.size();) {
        const text::Utf8Char c = text::DecodeUtf8(paragraph, at);
        const int w = CharCells(c);
        if (c.code == ' ' && column <= width) space = at;
        if (at > 0 && (w == 2 || previousWidth == 2) && !ClosingMark(c.code) &&
            !OpeningMark(previous) && c.code != ' ' && previous != ' ' && column <= width)
          between = at;
        if (column + w > width) break;
        column += w;
        at += c.length;
        fits = at;
        previous = c.code;
        previousWidth = w;
      }
      const bool atSpace = space != std::string::npos && space > 0 && space >= between;
      std::size_t cut = atSpace ? space : (between > 0 ? between : fits);
      if (cut == 0) cut = text::DecodeUtf8(paragraph, 0).length;  // a character wider than the line
      lines.push_back(paragraph.substr(0, cut));
      paragraph.erase(0, atSpace ? cut + 1 : cut);
    } while (true);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace plat::ui::terminal
