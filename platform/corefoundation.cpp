#include "platform/corefoundation.h"

namespace {
std::atomic<long> live{0};
}

CFObject::CFObject() { live.fetch_add(1); }
CFObject::~CFObject() { live.fetch_sub(1); }

CFTypeRef CFRetain(CFTypeRef cf) {
  if (cf) cf->retainCount.fetch_add(1);
  return cf;
}

namespace {
// Far above any count a program reaches, so that an immortal object's last release never
// comes.
constexpr CFIndex kImmortal = CFIndex(1) << 40;
}  // namespace

void CFRelease(CFTypeRef cf) {
  if (!cf || cf->retainCount.load() >= kImmortal) return;
  if (cf->retainCount.fetch_sub(1) == 1) delete cf;
}

CFIndex CFGetRetainCount(CFTypeRef cf) { return cf ? cf->retainCount.load() : 0; }

long plat::cf::LiveObjects() { return live.load(); }

void plat::cf::MakeImmortal(CFTypeRef cf) {
  if (!cf || cf->retainCount.load() >= kImmortal) return;
  cf->retainCount.store(kImmortal * 2);
  live.fetch_sub(1);
}
