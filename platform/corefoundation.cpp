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

void CFRelease(CFTypeRef cf) {
  if (cf && cf->retainCount.fetch_sub(1) == 1) delete cf;
}

CFIndex CFGetRetainCount(CFTypeRef cf) { return cf ? cf->retainCount.load() : 0; }

long plat::cf::LiveObjects() { return live.load(); }
