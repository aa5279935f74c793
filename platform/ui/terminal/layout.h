// How a dialog, laid out in pixels, becomes terminal cells, and back: the cells each item
// covers, the characters it is drawn with, and the point a click on a cell stands for.
// Nothing here touches the terminal, so the terminal backend and its tests share it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mactypes.h"
#include "platform/ui/ui.h"

namespace plat::ui::terminal {

// One cell stands for this many pixels of the dialog's coordinates: a 460 by 320 dialog
// becomes 77 columns by 20 rows and fits, with its frame, an 80 by 24 terminal.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 16;

// How far a dialog spreads across the terminal: every x and every width of its template
// times one factor, at least 1, in steps of 1/kSpreadUnit (the factor is steps / kSpreadUnit).
// One cell then stands for 6 / factor pixels across and still 16 down: positions and sizes
// grow together, so rows, columns and the order items read in stay as the template has them.
constexpr int kSpreadUnit = 120;
// No dialog spreads wider than this (a text that would need more is cut; a dialog this wide
// needs a terminal of several hundred columns, so the too-small note shows instead).
constexpr int kMostSpread = 4 * kSpreadUnit;
struct Spread {
  int steps = kSpreadUnit;  // the factor times kSpreadUnit; kSpreadUnit: not spread
  // The column of the cell that template pixel x (from the content's left edge) falls in.
  int Column(int x) const;
  // The pixel (from the content's left edge) in the middle of column `column`.
  int Pixel(int column) const;
};

// A block of cells, rows [top, bottom) and columns [left, right).
struct Cells {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int Rows() const { return bottom - top; }
  int Cols() const { return right - left; }
  bool Contains(int row, int col) const {
    return row >= top && row < bottom && col >= left && col < right;
  }
};

// The size of a window's content in cells (top and left 0), spread by `spread`.
Cells ContentCells(const Rect& content, Spread spread);

// The cells an item covers, relative to the content's top-left cell. Buttons, markers,
// fields and bars take one row (the one through their middle); a text takes as many rows
// as its height holds, centred the same way. At least one row and one column. Across, the
// item's edges are spread by `spread`.
Cells ItemCells(ItemKind kind, const Rect& bounds, Spread spread);

// The columns an item's text needs on one row of its cells: a button's face, a state
// marker's face, a static text's longest line (as its carriage returns break it). 0 for a
// hidden item and for what the spread does not answer for: a field (its device texts are
// shortened to the field; the program's status line runs on into the rows under it), a
// bar, a popup.
int ColumnsNeeded(const ItemState& item, bool isDefault);

// The smallest spread, from 1 upwards in steps of 1/kSpreadUnit, at which every visible
// item's text (ColumnsNeeded) fits its cells on one row and the title fits its title bar;
// kMostSpread when none up to it does. An item whose template rectangle has no width
// cannot be widened by spreading and is left out. `defaultItem` is the item drawn as the
// default button (0: none).
Spread SpreadFor(const Rect& content, std::string_view title, const std::vector<ItemState>& items,
                 int defaultItem);

// Where a window's frame sits on a screen: the frame's top-left cell. The title bar is the
// frame's top row, the content starts one row and one column inside.
struct Placement {
  int top = 0;
  int left = 0;
  int ContentTop() const { return top + 1; }
  int ContentLeft() const { return left + 1; }
};

// The frame of `content` cells centred on a screen of `rows` by `cols`, moved by `shift`
// cells (the window was dragged) as far as the screen allows. False when the frame does not
// fit the screen at all.
bool PlaceWindow(int rows, int cols, const Cells& content, int shiftRows, int shiftCols,
                 Placement* placement);

// What a click on a screen cell means to a window: the global point (pixels) handed to the
// dialog loop. A cell on an item (the first visible one by number, as the dialog finds
// items) stands for the middle of that item, so that a click on any of its cells hits it;
// a cell of the close box for the middle of the close box; other cells of the title bar
// and the content for the middle of that cell. Cells outside the window: false.
struct WindowView {
  Spread spread;    // how its cells spread across the template
  Rect content{};   // global pixels
  Rect titleBar{};  // global pixels
  Rect closeBox{};  // global pixels; empty without a close box
  std::vector<ItemState> items;  // item n is items[n - 1]
};
bool PointForCell(const WindowView& view, const Placement& at, int row, int col, Point* where);

// The columns of the close box, relative to the frame's left edge, on the title bar row.
// Drawn as "[q]", the key that stands for it.
constexpr int kCloseBoxLeft = 1;
constexpr int kCloseBoxCols = 3;

// A progress bar's value as a percentage of its range, 0 to 100 (a value outside the
// range counts as its nearest end; an empty range as 0).
int Percent(const ItemState& bar);
// A bar `width` cells wide: filled and empty cells, then the percentage, e.g.
// "#########-------------  40%". Narrow bars keep the percentage and drop the cells.
std::string BarText(const ItemState& bar, int width);

// A push button's face: "[ Title ]", the default item "[[ Title ]]"; an inactive button
// shows its title without brackets, "  Title  ", so that a plain terminal tells it apart.
std::string ButtonText(std::string_view title, bool isDefault, bool active);
// A state marker's face: "(*) Title" while active, "( ) Title" otherwise.
std::string MarkerText(std::string_view title, bool active);

// A program text (UTF-8) as terminal characters: a tab becomes a space; a control code, an
// escape sequence, a byte that is not part of a well-formed UTF-8 character and a character
// the locale cannot show become '?', so that no text can move the cursor or change the
// terminal's state. Every other character stays as it is.
std::string Printable(std::string_view text);

// The columns a Printable text takes: a wide character (Japanese) two, a combining mark none.
int Columns(std::string_view printable);
// The part of a Printable text in its columns [from, from + count): a wide character cut by
// either edge leaves its columns inside the part blank.
std::string SliceColumns(std::string_view printable, int from, int count);

// A text with carriage-return line breaks as at most `maxLines` lines of at most `width`
// columns, each line broken at spaces (a word longer than a line is cut between two
// characters). Empty lines are kept. The lines are already Printable.
std::vector<std::string> WrapText(std::string_view text, int width, int maxLines);

}  // namespace plat::ui::terminal
