// QuickDraw: the current port, its text settings and measuring, regions, buffer flushing,
// pen strokes and offscreen worlds. Nothing is rasterised: what a test or a backend needs
// to see (pen strokes, flushes, redraws) is recorded on the port.
#include <memory>

#include <string_view>

#include "platform/dialogs/model.h"
#include "platform/text/utf8.h"

// A region is its bounding rectangle; nothing here needs more.
struct OpaqueRgnHandle {
  Rect bounds{};
};

struct OpaqueGWorldPtr {
  OpaqueGrafPtr port;
  SInt16 depth = 0;
  bool temporary = false;  // pixel memory from temporary memory
};

namespace plat::qd {
namespace {

struct State {
  OpaqueGrafPtr desktop;
  GrafPtr current = nullptr;
  long liveRegions = 0;
  bool failTemporary = false;
  bool failApplication = false;
};

State& state() {
  static State s;
  return s;
}

dlg::Port& CurrentPort() {
  State& s = state();
  return s.current ? *s.current : s.desktop;
}

int CharWidth(UInt8 c) {
  if (c < 0x20 || c == 0x7F) return 0;
  switch (c) {
    case 'i': case 'j': case 'l': case '.': case ',': case ':': case ';': case '\'':
    case '!': case '|':
      return 3;
    case ' ':
      return 4;
    case 'm': case 'w': case 'M': case 'W': case '@':
      return 11;
    default:
      return 7;
  }
}

}  // namespace

SInt16 EffectiveSize(SInt16 size) { return size <= 0 ? SInt16(12) : size; }

const std::vector<Line>& Lines(CGrafPtr port) {
  static const std::vector<Line> none;
  return port ? port->lines : none;
}

int FlushCount(CGrafPtr port) { return port ? port->flushes : 0; }
int UpdateCount(CGrafPtr port) { return port ? port->updates : 0; }
long LiveRegions() { return state().liveRegions; }

void FailGWorldMemory(bool temporary, bool application) {
  state().failTemporary = temporary;
  state().failApplication = application;
}

}  // namespace plat::qd

using plat::qd::CurrentPort;
using plat::qd::state;

void GetPort(GrafPtr* port) {
  if (port) *port = state().current ? state().current : &state().desktop;
}

// A null port makes the desktop port current again.
void SetPort(GrafPtr port) { state().current = port == &state().desktop ? nullptr : port; }

void TextFont(SInt16 font) { CurrentPort().font = font; }
void TextSize(SInt16 size) { CurrentPort().size = size; }
SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->font : 0; }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->size : 0; }

SInt16 StringWidth(ConstStr255Param s) {
  if (!s) return 0;
  // The program's texts are UTF-8: a character of several bytes is measured once, by the
  // columns it takes (a Japanese character as two).
  const std::string_view text(reinterpret_cast<const char*>(s + 1), s[0]);
  long sum = 0;
  for (std::size_t at = 0; at < text.size();) {
    const plat::text::Utf8Char c = plat::text::DecodeUtf8(text, at);
    if (c.code < 0x80 || !c.valid)
      sum += plat::qd::CharWidth(UInt8(text[at]));
    else
      sum += plat::text::CharColumns(c.code) == 2 ? 14 : 7;
    at += c.length;
  }
  return SInt16(sum * plat::qd::EffectiveSize(CurrentPort().size) / 12);
}

RgnHandle NewRgn() {
  ++state().liveRegions;
  return new OpaqueRgnHandle;
}

void DisposeRgn(RgnHandle rgn) {
  if (!rgn) return;
  --state().liveRegions;
  delete rgn;
}

// The visible region of a port is its whole port rectangle: windows do not overlap here.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (visRgn) visRgn->bounds = port ? port->portRect : Rect{};
  return visRgn;
}

Boolean QDIsPortBuffered(CGrafPtr port) { return port && port->buffered; }

void QDFlushPortBuffer(CGrafPtr port, RgnHandle /*region*/) {
  if (port) ++port->flushes;
}

void MoveTo(SInt16 h, SInt16 v) { CurrentPort().pen = Point{v, h}; }

void LineTo(SInt16 h, SInt16 v) {
  auto& port = CurrentPort();
  const Point to{v, h};
  port.lines.push_back(plat::qd::Line{port.pen, to});
  port.pen = to;
}

QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect,
                CTabHandle /*cTable*/, GDHandle /*aGDevice*/, GWorldFlags flags) {
  if (!offscreenGWorld) return paramErr;
  *offscreenGWorld = nullptr;
  if (!boundsRect) return paramErr;
  const bool temporary = (flags & useTempMem) != 0;
  if (temporary ? state().failTemporary : state().failApplication) return memFullErr;
  auto world = std::make_unique<OpaqueGWorldPtr>();
  world->depth = pixelDepth;
  world->temporary = temporary;
  world->port.buffered = false;
  world->port.portRect = Rect{0, 0, SInt16(boundsRect->bottom - boundsRect->top),
                              SInt16(boundsRect->right - boundsRect->left)};
  *offscreenGWorld = world.release();
  return noErr;
}

void DisposeGWorld(GWorldPtr world) {
  if (!world) return;
  GrafPtr current = nullptr;
  GetPort(&current);
  if (current == &world->port) SetPort(nullptr);
  delete world;
}

bool plat::qd::IsTemporaryMemory(GWorldPtr world) { return world && world->temporary; }
