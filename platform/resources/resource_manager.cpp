// The Resource Manager over files kept in memory. Resource data lives in the file's map;
// a handle exists only while a resource is loaded (from GetResource to ReleaseResource) and
// carries a copy that WriteResource stores back.
#include "platform/resources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/memory.h"
#include "platform/text.h"

namespace {

// A resource as its file holds it; handle is set only between loading and release, and changed
// matters only while it is.
struct Resource {
  ResType type;
  SInt16 id;
  std::string name;
  std::vector<unsigned char> data;
  Handle handle = nullptr;  // while loaded
  bool changed = false;
};

struct ResFile {
  SInt16 refNum;
  bool acceptsChanges;
  std::vector<Resource> resources;

  Resource* Find(ResType type, SInt16 id) {
    for (auto& r : resources)
      if (r.type == type && r.id == id) return &r;
    return nullptr;
  }
};

// A single manager for the whole program, built on first use by M(). The program's file has refNum
// 1 and refuses changes; later files get 2, 3 and so on, never reused after a close.
struct Manager {
  std::vector<std::unique_ptr<ResFile>> chain;  // [0] is the program's own file
  // Searches run from current down to index 0, so files above the current one are skipped.
  SInt16 current = 0;                          // index into chain
  SInt16 nextRefNum = 2;
  OSErr lastError = noErr;
  // The last GetIndString call and what it gave.
  SInt16 lastList = 0;
  SInt16 lastIndex = 0;
  std::vector<unsigned char> lastText;

  Manager() {
    auto app = std::make_unique<ResFile>();
    app->refNum = 1;
    app->acceptsChanges = false;
    chain.push_back(std::move(app));
  }

  ResFile& Current() { return *chain[std::size_t(current)]; }

  std::ptrdiff_t IndexOf(SInt16 refNum) const {
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (chain[i]->refNum == refNum) return std::ptrdiff_t(i);
    return -1;
  }

  // The resource whose loaded handle is h, and its file.
  std::pair<ResFile*, Resource*> OwnerOf(Handle h) {
    if (!h) return {nullptr, nullptr};
    for (auto& file : chain)
      for (auto& r : file->resources)
        if (r.handle == h) return {file.get(), &r};
    return {nullptr, nullptr};
  }
};

Manager& M() {
  static Manager manager;
  return manager;
}

// Loads the resource into a handle of its own (once).
Handle Load(Resource& r) {
  // Later calls return the same handle without copying again, so in-memory changes survive until
  // release.
  if (!r.handle) {
    r.handle = NewHandleClear(Size(r.data.size()));
    if (!r.handle) {
      M().lastError = memFullErr;
      return nullptr;
    }
    // The copy is skipped for empty data, whose pointer may be null.
    if (!r.data.empty()) std::memcpy(*r.handle, r.data.data(), r.data.size());
  }
  M().lastError = noErr;
  return r.handle;
}

Handle Search(ResType type, SInt16 id, bool wholeChain) {
  auto& m = M();
  for (std::ptrdiff_t i = m.current; i >= 0; --i) {
    if (Resource* r = m.chain[std::size_t(i)]->Find(type, id)) return Load(*r);
    if (!wholeChain) break;
  }
  m.lastError = resNotFound;
  return nullptr;
}

}  // namespace

namespace {

void FindIndString(Str255 theString, SInt16 strListID, SInt16 index) {
  // Cleared first so every early return leaves the empty string.
  theString[0] = 0;
  auto& m = M();
  for (std::ptrdiff_t i = m.current; i >= 0; --i) {
    const Resource* r = m.chain[std::size_t(i)]->Find(kStringListType, strListID);
    // The first file holding the list decides: a missing entry there gives the empty string
    // without looking further down.
    if (!r) continue;
    // A loaded list may have been changed in memory; read what a handle holds then.
    const unsigned char* data = r->handle ? reinterpret_cast<unsigned char*>(*r->handle)
                                          : r->data.data();
    const std::size_t size = r->handle ? std::size_t(GetHandleSize(r->handle)) : r->data.size();
    if (index < 1 || size < 2) return;
    // Worked case: bytes 00 02, 02 'h' 'i', 01 'x' give count 2; for index 2 the loop skips 1 + 2
    // bytes to pos 5, and len is min(1, 7 - 5 - 1) = 1, giving x.
    const unsigned count = (unsigned(data[0]) << 8) | data[1];
    if (unsigned(index) > count) return;
    std::size_t pos = 2;
    for (SInt16 n = 1; n < index; ++n) {
      if (pos >= size) return;
      pos += 1 + std::size_t(data[pos]);
    }
    if (pos >= size) return;
    // A truncated entry yields what the list really holds.
    const std::size_t len = std::min<std::size_t>(data[pos], size - pos - 1);
    theString[0] = UInt8(len);
    std::memcpy(theString + 1, data + pos + 1, len);
    return;
  }
}

}  // namespace

void GetIndString(Str255 theString, SInt16 strListID, SInt16 index) {
  FindIndString(theString, strListID, index);
  auto& m = M();
  // Recorded even when nothing was found, so SourceOf reflects the last call only.
  m.lastList = strListID;
  m.lastIndex = index;
  m.lastText.assign(theString + 1, theString + 1 + theString[0]);
}

Handle GetResource(ResType theType, SInt16 theID) { return Search(theType, theID, true); }

Handle Get1Resource(ResType theType, SInt16 theID) { return Search(theType, theID, false); }

// A handle exists only while loaded, so this only checks that it belongs to a resource.
void LoadResource(Handle theResource) {
  auto [file, r] = M().OwnerOf(theResource);
  M().lastError = r ? noErr : resNotFound;
}

void ReleaseResource(Handle theResource) {
  auto [file, r] = M().OwnerOf(theResource);
  if (!r) {
    M().lastError = resNotFound;
    return;
  }
  DisposeHandle(r->handle);
  // The next GetResource copies the stored data afresh; a resource added but never written comes
  // back empty.
  r->handle = nullptr;
  r->changed = false;
  M().lastError = noErr;
}

void ChangedResource(Handle theResource) {
  auto [file, r] = M().OwnerOf(theResource);
  if (!r) {
    M().lastError = resNotFound;
  } else if (!file->acceptsChanges) {
    M().lastError = resAttrErr;
  } else {
    r->changed = true;
    M().lastError = noErr;
  }
}

void WriteResource(Handle theResource) {
  auto [file, r] = M().OwnerOf(theResource);
  if (!r) {
    M().lastError = resNotFound;
    return;
  }
  // The handle stays loaded; its current size becomes the stored size.
  if (r->changed) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(*r->handle);
    r->data.assign(bytes, bytes + GetHandleSize(r->handle));
    r->changed = false;
  }
  M().lastError = noErr;
}

void AddResource(Handle theData, ResType theType, SInt16 theID, ConstStr255Param name) {
  auto& m = M();
  ResFile& file = m.Current();
  // The handle must not already belong to a resource of any file; afterwards the manager owns it,
  // and ReleaseResource or CloseResFile disposes it.
  if (!theData || !file.acceptsChanges || m.OwnerOf(theData).second ||
      file.Find(theType, theID)) {
    m.lastError = addResFailed;
    return;
  }
  // Its stored data stays empty until WriteResource copies the handle in.
  file.resources.push_back(Resource{theType, theID, plat::text::FromPascal(name), {}, theData, true});
  m.lastError = noErr;
}

OSErr ResError() { return M().lastError; }

SInt16 CurResFile() { return M().Current().refNum; }

void UseResFile(SInt16 refNum) {
  auto& m = M();
  const auto i = m.IndexOf(refNum);
  if (i < 0) {
    m.lastError = resFNotFound;
    return;
  }
  m.current = SInt16(i);
  m.lastError = noErr;
}

void CloseResFile(SInt16 refNum) {
  auto& m = M();
  const auto i = m.IndexOf(refNum);
  // Closing the program's own file changes nothing and reports noErr.
  if (i <= 0) {  // unknown, or the program's own file
    m.lastError = i < 0 ? resFNotFound : noErr;
    return;
  }
  for (auto& r : m.chain[std::size_t(i)]->resources) DisposeHandle(r.handle);
  m.chain.erase(m.chain.begin() + i);
  // Closing the current file falls back to the program's file; closing one below it shifts the
  // index, e.g. with app, A, B and B current (2), closing A leaves current 1, still B.
  if (m.current >= i) m.current = SInt16(m.current == i ? 0 : m.current - 1);
  m.lastError = noErr;
}

namespace plat::resources {

SInt16 ApplicationFile() { return M().chain.front()->refNum; }

SInt16 OpenScratchFile() {
  auto& m = M();
  auto file = std::make_unique<ResFile>();
  file->refNum = m.nextRefNum++;
  file->acceptsChanges = true;
  m.chain.push_back(std::move(file));
  m.current = SInt16(m.chain.size() - 1);
  m.lastError = noErr;
  return m.chain.back()->refNum;
}

void AddBuiltin(ResType type, SInt16 id, std::vector<unsigned char> data) {
  ResFile& app = *M().chain.front();
  if (Resource* r = app.Find(type, id)) {
    // Any loaded handle is disposed so the next GetResource sees the new data; a handle taken
    // before is no longer valid.
    DisposeHandle(r->handle);
    r->handle = nullptr;
    r->data = std::move(data);
    return;
  }
  app.resources.push_back(Resource{type, id, {}, std::move(data)});
}

StringSource SourceOf(ConstStr255Param text) {
  const auto& m = M();
  // Matches by content alone, so any text equal to the last result is credited to that list entry.
  if (!text || m.lastList == 0 ||
      !std::equal(text + 1, text + 1 + text[0], m.lastText.begin(), m.lastText.end()))
    return {};
  return {m.lastList, m.lastIndex};
}

std::vector<unsigned char> PackStringList(const std::vector<std::vector<unsigned char>>& items) {
  std::vector<unsigned char> out;
  // Caps at 65535 items and 255 bytes each; a single item "ab" packs to 00 01 02 'a' 'b'.
  const std::size_t count = std::min<std::size_t>(items.size(), 0xFFFF);
  out.push_back(UInt8(count >> 8));
  out.push_back(UInt8(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t len = std::min<std::size_t>(items[i].size(), 255);
    out.push_back(UInt8(len));
    out.insert(out.end(), items[i].begin(), items[i].begin() + std::ptrdiff_t(len));
  }
  return out;
}

}  // namespace plat::resources
