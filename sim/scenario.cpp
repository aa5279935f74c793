/*
 * Turns the scenario's JSON text into a Scenario of printers, link and simulated system, starting
 * each printer from the firmware facts and the config defaults and then applying the fields it
 * gives. Each object is walked by Fields, which refuses any key without a handler and hands each
 * value to its handler with a path such as "printers[0].writeFault.kind". The leaf readers Number,
 * Text, Flag, Hex and Choice check their value and throw FieldError through Fail. ParseScenario
 * catches that error and returns its message as the failure, so the first bad field ends the
 * parse.
 */
#include "sim/scenario.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>


namespace sim {
namespace {

using nlohmann::json;

// A parse error that names the field; thrown only inside this file and turned into the
// message that ParseScenario returns.
struct FieldError {
  // Already holds the path, ": " and the complaint, ready to return as it is.
  std::string message;
};

// Marked noreturn so that value-returning code such as the nibble lambda and Choice can end in a
// call to it with no return after.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw FieldError{path + ": " + what};
}

// A whole number in [lo, hi], written as a JSON number or as a "0x..." string.
std::uint64_t Number(const json& v, const std::string& path, std::uint64_t lo, std::uint64_t hi) {
  // Built up front so that every failure, a malformed hex string included, gives the same message:
  // lo 0 and hi 255 give "expected a number from 0 to 255".
  const std::string range = "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi);
  std::uint64_t n = 0;
  if (v.is_number_unsigned()) {
    n = v.get<std::uint64_t>();
  } else if (v.is_number_integer()) {
    Fail(path, range);
  } else if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    // The string must be "0x" or "0X" followed by 1 to 16 characters, which are checked as hex
    // digits below.
    if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) Fail(path, range);
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      // Refuses a digit that would push bits off the top of 64; "0x1F" runs 0, then 1, then
      // 1*16+15 = 31.
      if (d < 0 || n > (~std::uint64_t(0) >> 4)) Fail(path, range);
      n = n * 16 + std::uint64_t(d);
    }
  } else {
    Fail(path, range);
  }
  // Both forms meet the range here, so "0x100" in a 0 to 255 field fails the same way 256 would.
  if (n < lo || n > hi) Fail(path, range);
  return n;
}

std::string Text(const json& v, const std::string& path) {
  // Any byte of 0x80 or above, and so any multi-byte UTF-8 character, is refused; an empty string
  // passes.
  if (!v.is_string()) Fail(path, "expected a string");
  const auto& s = v.get_ref<const std::string&>();
  for (unsigned char c : s)
    if (c >= 0x80) Fail(path, "expected ASCII text");
  return s;
}

bool Flag(const json& v, const std::string& path) {
  if (!v.is_boolean()) Fail(path, "expected true or false");
  return v.get<bool>();
}

// Spaces are dropped first, wherever they stand, so "1F 0a" and "1F0a" both give {0x1F, 0x0A}; an
// empty string gives no bytes.
std::vector<UInt8> Hex(const json& v, const std::string& path) {
  const std::string s = Text(v, path);
  std::vector<UInt8> out;
  auto nibble = [&](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    Fail(path, "expected hexadecimal digits in pairs");
  };
  std::string digits;
  for (char c : s)
    if (c != ' ') digits.push_back(c);
  // An odd digit count fails here before any digit is read; a non-hex character fails inside
  // nibble with the same message.
  if (digits.size() % 2) Fail(path, "expected hexadecimal digits in pairs");
  for (std::size_t i = 0; i < digits.size(); i += 2)
    out.push_back(UInt8(nibble(digits[i]) * 16 + nibble(digits[i + 1])));
  return out;
}

template <typename T>
T Choice(const json& v, const std::string& path, const std::map<std::string, T>& choices) {
  const std::string s = Text(v, path);
  // The match is exact and case-sensitive. On a miss the message lists the names in the map's
  // sorted order, for example "expected one of bulk, control, interrupt, isochronous".
  auto it = choices.find(s);
  if (it != choices.end()) return it->second;
  std::string names;
  for (auto& [name, value] : choices) names += (names.empty() ? "" : ", ") + name;
  Fail(path, "expected one of " + names);
}

// Walks an object's fields: each must have a handler, in which it is parsed.
void Fields(const json& obj, const std::string& path,
            const std::map<std::string, std::function<void(const json&, const std::string&)>>& handlers) {
  // An empty path means the document itself, which the message names "scenario".
  if (!obj.is_object()) Fail(path.empty() ? "scenario" : path, "expected an object");
  // Keys come in the json object's own iteration order, and each is parsed as soon as it is met; a
  // field that is left out keeps whatever value the caller set before the walk.
  for (auto& [key, value] : obj.items()) {
    const std::string where = path.empty() ? key : path + "." + key;
    auto it = handlers.find(key);
    if (it == handlers.end()) Fail(where, "unknown field");
    it->second(value, where);
  }
}

void ForEach(const json& v, const std::string& path,
             const std::function<void(const json&, const std::string&)>& each) {
  if (!v.is_array()) Fail(path, "expected a list");
  // Each element's path gets its position, so the second printer reports as "printers[1]".
  for (std::size_t i = 0; i < v.size(); ++i) each(v[i], path + "[" + std::to_string(i) + "]");
}

plat::usb::Endpoint ParseEndpoint(const json& v, const std::string& path) {
  plat::usb::Endpoint ep;
  bool haveAddress = false;
  // Only the address is required, from 1 to 255; type, packet size and readable keep the
  // Endpoint's defaults when left out.
  Fields(v, path,
         {{"address", [&](auto& x, auto& p) { ep.address = UInt8(Number(x, p, 1, 255)); haveAddress = true; }},
          {"type", [&](auto& x, auto& p) {
             ep.transferType = Choice<UInt8>(
                 x, p, {{"control", 0}, {"isochronous", 1}, {"bulk", 2}, {"interrupt", 3}});
           }},
          {"maxPacketSize", [&](auto& x, auto& p) { ep.maxPacketSize = UInt16(Number(x, p, 0, 1024)); }},
          {"readable", [&](auto& x, auto& p) { ep.readable = Flag(x, p); }}});
  if (!haveAddress) Fail(path + ".address", "missing");
  return ep;
}

plat::usb::Interface ParseInterface(const json& v, const std::string& path) {
  plat::usb::Interface intf;
  Fields(v, path,
         {{"number", [&](auto& x, auto& p) { intf.number = UInt8(Number(x, p, 0, 255)); }},
          {"alternates", [&](auto& x, auto& p) {
             ForEach(x, p, [&](const json& a, const std::string& ap) {
               plat::usb::AltSetting alt;
               Fields(a, ap,
                      {{"setting", [&](auto& y, auto& q) { alt.number = UInt8(Number(y, q, 0, 255)); }},
                       {"endpoints", [&](auto& y, auto& q) {
                          ForEach(y, q, [&](const json& e, const std::string& ep) {
                            alt.endpoints.push_back(ParseEndpoint(e, ep));
                          });
                          // Checked once the whole list has been parsed, so a list of 31 endpoints
                          // fails on the list's own path.
                          if (alt.endpoints.size() > 30) Fail(q, "expected at most 30 endpoints");
                        }}});
               intf.alternates.push_back(std::move(alt));
             });
           }}});
  // Reached both when "alternates" is missing and when it is an empty list.
  if (intf.alternates.empty()) Fail(path + ".alternates", "expected at least one setting");
  return intf;
}

// A moment: an object with exactly one of afterDeviceIdReads, afterDataBytes, afterMs,
// or at ("modeShift", "rewrite").
Moment ParseMoment(const json& v, const std::string& path) {
  Moment m;
  // Counts every moment field met, so two fields fail just as an empty object does; "at" sets only
  // the kind and leaves n at 0.
  int given = 0;
  Fields(v, path,
         {{"afterDeviceIdReads", [&](auto& x, auto& p) { m = {Moment::Kind::DeviceIdReads, Number(x, p, 0, UINT64_MAX >> 1)}; ++given; }},
          {"afterDataBytes", [&](auto& x, auto& p) { m = {Moment::Kind::DataBytes, Number(x, p, 0, UINT64_MAX >> 1)}; ++given; }},
          {"afterMs", [&](auto& x, auto& p) { m = {Moment::Kind::Ms, Number(x, p, 0, 86400000)}; ++given; }},
          {"at", [&](auto& x, auto& p) {
             m.kind = Choice<Moment::Kind>(x, p, {{"modeShift", Moment::Kind::ModeShift}, {"rewrite", Moment::Kind::Rewrite}});
             ++given;
           }}});
  if (given != 1) Fail(path, "expected one of afterDeviceIdReads, afterDataBytes, afterMs, at");
  return m;
}

PhasedFault ParseFault(const json& v, const std::string& path) {
  PhasedFault f;
  bool haveKind = false;
  // Records which kind-specific field appeared, so the checks after the walk can match it against
  // the kind.
  std::string detail;  // the kind's own field, when one was given
  std::optional<std::vector<UInt8>> hex;
  Fields(v, path,
         {{"kind", [&](auto& x, auto& p) {
            f.kind = Choice<FaultKind>(x, p,
                                       {{"absent", FaultKind::Absent},
                                        {"busy", FaultKind::Busy},
                                        {"unplug", FaultKind::Unplug},
                                        {"control", FaultKind::Control},
                                        {"write", FaultKind::Write},
                                        {"deviceId", FaultKind::DeviceId},
                                        {"status", FaultKind::Status}});
            haveKind = true;
          }},
          {"from", [&](auto& x, auto& p) { f.from = ParseMoment(x, p); }},
          {"until", [&](auto& x, auto& p) { f.until = ParseMoment(x, p); }},
          {"inMode", [&](auto& x, auto& p) { f.inMode = Text(x, p); }},
          {"requests", [&](auto& x, auto& p) {
             f.requests = Choice<ControlFault>(
                 x, p, {{"deviceId", ControlFault::DeviceId}, {"string", ControlFault::String}, {"all", ControlFault::All}});
             detail = "requests";
           }},
          {"write", [&](auto& x, auto& p) {
             f.write = Choice<WriteFaultKind>(
                 x, p, {{"stall", WriteFaultKind::Stall}, {"timeout", WriteFaultKind::Timeout}, {"refuse", WriteFaultKind::Refuse}});
             detail = "write";
           }},
          {"hex", [&](auto& x, auto& p) { hex = Hex(x, p); detail = "hex"; }},
          {"status", [&](auto& x, auto& p) { f.status = Text(x, p); detail = "status"; }}});
  // A fault without a kind is refused even though the struct has a default.
  if (!haveKind) Fail(path + ".kind", "missing");
  const std::map<FaultKind, std::string> own{
      {FaultKind::Control, "requests"}, {FaultKind::Write, "write"}, {FaultKind::DeviceId, "hex"}, {FaultKind::Status, "status"}};
  const auto it = own.find(f.kind);
  // Absent, Busy and Unplug own no field, so any kind-specific field on them fails; a "write" on a
  // control fault also fails here.
  if (!detail.empty() && (it == own.end() || it->second != detail))
    Fail(path + "." + detail, "not a field of this kind of fault");
  // Only DeviceId and Status need their field; Control and Write fall back to all requests and to
  // stall. Any wrong field has already failed, so an empty detail is the only case left.
  if ((f.kind == FaultKind::DeviceId || f.kind == FaultKind::Status) && detail.empty())
    Fail(path + "." + it->second, "missing");
  // The bytes move into the fault only after the kind checks have passed.
  if (hex) f.deviceId = std::move(*hex);
  if ((f.kind == FaultKind::Absent || f.kind == FaultKind::Unplug) && !f.inMode.empty())
    Fail(path + ".inMode", "a printer off the bus has no mode: use from and until");
  return f;
}

PrinterConfig ParsePrinter(const json& v, const std::string& path, std::size_t index,
                           const FirmwareFacts& facts) {
  PrinterConfig c;
  // The firmware facts come first, so "product" in the scenario overrides the file's product ID;
  // no product in the facts gives 0.
  c.product = facts.product.value_or(0);
  c.firmwareBytes = facts.dataSize;
  c.newVersion = facts.version;
  char serial[16];
  // The default serial is the printer's position in the list, counted from 1 and padded to four
  // digits: index 11 gives "SIM0012".
  std::snprintf(serial, sizeof serial, "SIM%04zu", index + 1);
  c.serial = serial;
  // Makes a handler that writes a count into `out` by reference; it serves firmwareBytes and
  // unplugAfterBytes.
  auto count = [](std::uint64_t& out) {
    return [&out](const json& x, const std::string& p) { out = Number(x, p, 0, UINT64_MAX >> 1); };
  };
  std::uint64_t firmwareBytes = 0, failAfterChunk = 0, unplugAfter = 0, plugInAfter = 0;
  // Values go into plain locals first and reach the optionals only when their field was given, so
  // a field that is left out keeps the facts' data size, or nullopt.
  bool haveFirmwareBytes = false, haveFailAfter = false, haveUnplug = false, havePlugIn = false;
  Fields(
      v, path,
      {{"vendor", [&](auto& x, auto& p) { c.vendor = UInt16(Number(x, p, 0, 0xFFFF)); }},
       {"product", [&](auto& x, auto& p) { c.product = UInt16(Number(x, p, 0, 0xFFFF)); }},
       {"serial", [&](auto& x, auto& p) {
          c.serial = Text(x, p);
          // 126 characters at two bytes each, plus the two-byte header, make 254, within the
          // one-byte length of a USB string descriptor.
          if (c.serial.size() > 126) Fail(p, "expected at most 126 characters");
        }},
       {"model", [&](auto& x, auto& p) { c.model = Text(x, p); }},
       {"description", [&](auto& x, auto& p) { c.description = Text(x, p); }},
       {"version", [&](auto& x, auto& p) { c.version = Text(x, p); }},
       {"newVersion", [&](auto& x, auto& p) { c.newVersion = Text(x, p); }},
       {"status", [&](auto& x, auto& p) { c.status = Text(x, p); }},
       {"deviceIdHex", [&](auto& x, auto& p) { c.deviceId = Hex(x, p); }},
       {"serialDescriptorHex", [&](auto& x, auto& p) {
          c.serialDescriptor = Hex(x, p);
          if (c.serialDescriptor->size() > 255) Fail(p, "expected at most 255 bytes");
        }},
       {"configurationValue", [&](auto& x, auto& p) { c.configurationValue = UInt8(Number(x, p, 0, 255)); }},
       {"interfaces", [&](auto& x, auto& p) {
          ForEach(x, p, [&](const json& i, const std::string& ip) { c.interfaces.push_back(ParseInterface(i, ip)); });
          // An explicit empty list is an error, while a missing field gets the default interfaces
          // below.
          if (c.interfaces.empty()) Fail(p, "expected at least one interface");
        }},
       {"absent", [&](auto& x, auto& p) { c.absent = Flag(x, p); }},
       {"plugInAfterMs", [&](auto& x, auto& p) { plugInAfter = Number(x, p, 0, 86400000); havePlugIn = true; }},
       {"heldForOpens", [&](auto& x, auto& p) { c.heldForOpens = std::uint32_t(Number(x, p, 0, 1000000)); }},
       {"yieldsToSeize", [&](auto& x, auto& p) { c.yieldsToSeize = Flag(x, p); }},
       {"failControl", [&](auto& x, auto& p) {
          c.failControl = Choice<ControlFault>(x, p,
                                               {{"none", ControlFault::None},
                                                {"deviceId", ControlFault::DeviceId},
                                                {"string", ControlFault::String},
                                                {"all", ControlFault::All}});
        }},
       {"modeShiftMs", [&](auto& x, auto& p) { c.modeShiftMs = std::uint32_t(Number(x, p, 0, 86400000)); }},
       {"goneDuringModeShift", [&](auto& x, auto& p) { c.goneDuringModeShift = Flag(x, p); }},
       {"firmwareBytes", [&](auto& x, auto& p) { count(firmwareBytes)(x, p); haveFirmwareBytes = true; }},
       {"rewriteMs", [&](auto& x, auto& p) { c.rewriteMs = std::uint32_t(Number(x, p, 0, 86400000)); }},
       {"rewriteDelayMs", [&](auto& x, auto& p) { c.rewriteDelayMs = std::uint32_t(Number(x, p, 0, 86400000)); }},
       {"answersDuringRewrite", [&](auto& x, auto& p) { c.answersDuringRewrite = Flag(x, p); }},
       {"rewriteStatus", [&](auto& x, auto& p) { c.rewriteStatus = Text(x, p); }},
       {"endStatus", [&](auto& x, auto& p) { c.endStatus = Text(x, p); }},
       {"failAfterChunk", [&](auto& x, auto& p) { failAfterChunk = Number(x, p, 1, UINT64_MAX >> 1); haveFailAfter = true; }},
       {"unplugAfterBytes", [&](auto& x, auto& p) { count(unplugAfter)(x, p); haveUnplug = true; }},
       {"faults", [&](auto& x, auto& p) {
          ForEach(x, p, [&](const json& f, const std::string& fp) { c.faults.push_back(ParseFault(f, fp)); });
        }},
       {"writeFault", [&](auto& x, auto& p) {
          // The kind is required; atWrite defaults to 1, the first write of the run.
          bool haveKind = false;
          Fields(x, p,
                 {{"kind", [&](auto& y, auto& q) {
                    c.writeFault.kind = Choice<WriteFaultKind>(y, q,
                                                               {{"stall", WriteFaultKind::Stall},
                                                                {"timeout", WriteFaultKind::Timeout},
                                                                {"refuse", WriteFaultKind::Refuse}});
                    haveKind = true;
                  }},
                  {"atWrite", [&](auto& y, auto& q) { c.writeFault.atWrite = Number(y, q, 1, UINT64_MAX >> 1); }}});
          if (!haveKind) Fail(p + ".kind", "missing");
        }}});
  if (haveFirmwareBytes) c.firmwareBytes = firmwareBytes;
  if (haveFailAfter) c.failAfterChunk = failAfterChunk;
  if (haveUnplug) c.unplugAfterBytes = unplugAfter;
  if (havePlugIn) c.plugInAfterMs = plugInAfter;
  // A printer that gives no interfaces gets one interface 0 with the bulk-out pipe 0x01 and the
  // bulk-in pipe 0x82.
  if (c.interfaces.empty()) c.interfaces = DefaultInterfaces();
  return c;
}

}  // namespace

// Works in two stages: JSON syntax errors come back with the prefix "not valid JSON: ", and field
// errors come back as Fail phrased them.
plat::Result<Scenario> ParseScenario(const std::string& text, const FirmwareFacts& facts) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // Not only a syntax error: a number too large for any type is refused as out of range.
    return plat::Failure{std::string("not valid JSON: ") + e.what()};
  }
  Scenario s;
  try {
    // A field the document leaves out keeps its default, so "{}" gives no printers and a link of
    // 1000000 bytes per second with 1 ms latency.
    Fields(doc, "",
           {{"printers", [&](auto& x, auto& p) {
              ForEach(x, p, [&](const json& v, const std::string& vp) {
                // The list's size before the push is this printer's index, which sets its default
                // serial.
                s.printers.push_back(ParsePrinter(v, vp, s.printers.size(), facts));
              });
            }},
            {"link", [&](auto& x, auto& p) {
               Fields(x, p,
                      {{"bytesPerSecond", [&](auto& y, auto& q) { s.link.bytesPerSecond = Number(y, q, 1, 1ull << 40); }},
                       {"controlLatencyMs", [&](auto& y, auto& q) {
                          s.link.controlLatencyMs = std::uint32_t(Number(y, q, 0, 60000));
                        }}});
             }},
            // The simulated machine: its own messages name the field ("system.sysv ...").
            {"system", [&](auto& x, auto&) {
               auto system = plat::process::ParseSystem(x);
               // The system parser words its own message; throwing it as a FieldError sends it out
               // through the same catch as every other field error.
               if (!system) throw FieldError{system.error()};
               s.system = std::move(*system);
             }}});
  } catch (const FieldError& e) {
    return plat::Failure{e.message};
  }
  return s;
}

Scenario DefaultScenario(const FirmwareFacts& facts) {
  // An empty printer object meets no check that can fail and the other top-level fields are
  // absent, so the result is dereferenced directly: one printer with default fields and the facts'
  // product, data size and version.
  return *ParseScenario(R"({"printers":[{}]})", facts);
}

}  // namespace sim
