// The libusb path's throughput: flushutil's transfer phase through an emulated printer,
// against a minimal libusb writer that sends the same bytes in 32 KiB asynchronous
// transfers (one in flight, as the program sends them) to an emulated printer on the same
// bus, in one run. Both run as child processes served by this one's emulated bus, and
// both are timed by their printer: from the arrival of the first firmware transfer to
// that of the last. The emulation costs a socket round trip per usbfs request, so the
// figures measure our own path's overhead, never real USB speed.
//
// usage: libusb_bench FLUSHUTIL [MIB]   (default 32 MiB of firmware data)
//        libusb_bench --writer MIB      (the minimal writer itself, as the child)
#include <libusb.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/usb/libusb/emulated_bus.h"
#include "tools/romfile_maker.h"
#include "platform/usb/vendor.h"

namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

constexpr int kChunk = 32768;
// The writers' printers; the program's is 0x0107.
constexpr std::uint16_t kWriterProduct = 0x0999;
constexpr std::uint16_t kPollingWriterProduct = 0x0998;
constexpr double kTarget = 1.0;

emu::PrinterSpec PrinterFor(std::uint16_t product, const char* status, std::uint64_t bytes, std::uint8_t address) {
  emu::PrinterSpec spec;
  spec.address = address;
  auto& p = spec.printer;
  p.product = product;
  p.serial = "BENCH" + std::to_string(address);
  p.model = "Model A1";
  p.status = status;
  p.modeShiftMs = 1000;
  p.firmwareBytes = bytes;
  p.rewriteMs = 500;
  p.interfaces = sim::DefaultInterfaces();
  return spec;
}

void LIBUSB_CALL Done(libusb_transfer* t) { *static_cast<int*>(t->user_data) = 1; }

// The minimal writer: open, claim, one asynchronous 32 KiB transfer at a time. With
// `poll`, it also reads the device ID after every chunk, as the program's transfer does,
// so that the two move the same traffic.
bool MinimalWriter(const std::vector<std::uint8_t>& data, bool poll) {
  libusb_context* ctx = nullptr;
  if (libusb_init(&ctx) != LIBUSB_SUCCESS) return false;
  libusb_device_handle* h =
      libusb_open_device_with_vid_pid(ctx, kPrinterVendorID, poll ? kPollingWriterProduct : kWriterProduct);
  bool ok = h && libusb_claim_interface(h, 0) == LIBUSB_SUCCESS;
  libusb_transfer* t = libusb_alloc_transfer(0);
  for (std::size_t sent = 0; ok && sent < data.size();) {
    const int n = int(std::min<std::size_t>(kChunk, data.size() - sent));
    int completed = 0;
    libusb_fill_bulk_transfer(t, h, 0x01, const_cast<unsigned char*>(data.data() + sent), n, Done, &completed, 30000);
    ok = libusb_submit_transfer(t) == LIBUSB_SUCCESS;
    while (ok && !completed) libusb_handle_events_completed(ctx, &completed);
    ok = ok && t->status == LIBUSB_TRANSFER_COMPLETED && t->actual_length == n;
    sent += std::size_t(n);
    unsigned char id[256];
    if (ok && poll) ok = libusb_control_transfer(h, 0xA1, 0, 0, 0, id, sizeof id, 10000) > 2;
  }
  libusb_free_transfer(t);
  if (h) {
    libusb_release_interface(h, 0);
    libusb_close(h);
  }
  libusb_exit(ctx);
  return ok;
}

double Span(const emu::PrinterState& s) { return Seconds(s.lastData - s.firstData).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: libusb_bench FLUSHUTIL [MIB]\n");
    return 2;
  }
  const std::size_t mib = argc > 2 ? std::size_t(std::atoi(argv[2])) : 32;
  const std::size_t size = mib << 20;
  const std::string mode = argv[1];
  if (mode == "--writer" || mode == "--polling-writer")
    return MinimalWriter(mkrom::PatternData(size), mode == "--polling-writer") ? 0 : 1;
  auto bus = emu::Bus::Create();
  if (!bus) {
    std::fprintf(stderr, "libusb_bench: umockdev's preload library is not active\n");
    return emu::kSkipExit;
  }
  const std::vector<std::uint8_t> data = mkrom::PatternData(size);
  const std::size_t writer = bus->Add(PrinterFor(kWriterProduct, "80", size, 2));
  const std::size_t program = bus->Add(PrinterFor(0x0107, "10", size, 3));
  const std::size_t pollingWriter = bus->Add(PrinterFor(kPollingWriterProduct, "80", size, 4));

  const fs::path dir = fs::temp_directory_path() / ("libusb_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  mkrom::RomFields fields;
  fields.names = {"Model A1"};
  fields.version = "1.30";
  fields.flushTime = 1;
  fields.productId = 0x0107;
  fields.data = data;
  std::string error;
  const auto rom = mkrom::Build(fields, &error);
  if (!rom || !mkrom::WriteFile((dir / "update.dat").string(), *rom, &error) ||
      !mkrom::WriteFile((dir / "flushutil").string(), {0}, &error)) {
    std::fprintf(stderr, "libusb_bench: %s\n", error.c_str());
    return 1;
  }

  std::printf("libusb path: %zu MiB of firmware data in 32 KiB transfers through the emulated printer\n", mib);
  std::fflush(stdout);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const bool wrote = emu::RunEmulated({self, "--writer", std::to_string(mib)}) == 0 &&
                     emu::RunEmulated({self, "--polling-writer", std::to_string(mib)}) == 0;
  const int status = emu::RunEmulated({argv[1], "--bundle", (dir / "flushutil").string(), "--headless", "--yes"});
  fs::remove_all(dir);

  const auto w = bus->State(writer);
  const auto pw = bus->State(pollingWriter);
  const auto p = bus->State(program);
  if (!wrote || w.received != size || pw.received != size) {
    std::fprintf(stderr, "libusb_bench: the minimal writer did not deliver the data\n");
    return 1;
  }
  if (status != 0 || p.received != size) {
    std::fprintf(stderr, "libusb_bench: flushutil ended with %d after %llu bytes\n", status,
                 static_cast<unsigned long long>(p.received));
    return 1;
  }
  const double tw = Span(w), tpw = Span(pw), tp = Span(p);
  const double mb = double(size - kChunk) / 1e6;  // the span covers all but the first transfer
  const double chunks = double((size + kChunk - 1) / kChunk);
  auto line = [&](const char* what, double t, const emu::PrinterState& s) {
    std::printf("  %-38s %.3f s  %6.1f MB/s  %.1f usbfs requests per chunk\n", what, t, mb / t,
                double(s.requests) / chunks);
  };
  line("minimal libusb writer", tw, w);
  line("minimal writer + device ID per chunk", tpw, pw);
  line("flushutil transfer phase (whole run)", tp, p);
  // The figure with a target compares the same traffic; the plain writer's is reported:
  // the device-ID read after every chunk bounds it.
  const double ratio = tpw / tp;
  std::printf("  ratio flushutil/writer with device ID  %.2f  (target >= %.2f: %s)\n", ratio, kTarget,
              ratio >= kTarget ? "met" : "NOT met");
  std::printf("  ratio flushutil/writer                 %.2f  (report: bounded by the device-ID read per chunk)\n",
              tw / tp);
  return ratio >= kTarget ? 0 : 1;
}
