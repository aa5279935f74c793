// The program's string lists: every text that the user sees. Lines that are joined into
// the dialog's long texts are kept short, so that the instruction text (nine lines and
// three separators) and the completion text stay well within 1023 characters, in every
// language (TextsTooLong).
#include <initializer_list>
#include <map>
#include <string_view>
#include <utility>

#include "platform/resources.h"
#include "platform/text/translate.h"
#include "resources/resource_file.h"
#include "ui/dialog_items.h"

namespace flushutil::resources {
namespace {

struct StringList {
  SInt16 id;
  std::vector<const char*> lines;  // as written: looked up in the user's language when used
};

std::vector<const char*> List(std::initializer_list<const char*> lines) { return lines; }

std::vector<StringList> StringLists() {
  std::vector<StringList> out;
  // The dialog: titles, labels, fixed texts, and the two questions and confirmations.
  out.push_back({-1000, List({
      // TRANSLATORS: the dialog's titles, labels and questions. Every line of the string lists
      // holds at most 255 bytes (UTF-8); button titles and labels are best kept short.
      N_("Update"),                                  // 1 item 2: rewrite the identified printer
      N_("Quit"),                                    // 2 item 1 while an update may run
      N_("Finish"),                                  // 3 item 1 once the update is confirmed
      N_("Start"),                                   // 4 item 3: identify the printer
      N_("Back"),                                    // 5 item 3 while running: back to the start
      N_("Printer Firmware Update"),                 // 6 window title
      N_("Printer model:"),                          // 7
      N_("Firmware in the printer:"),                // 8
      N_("Firmware in this update:"),                // 9
      N_("Sending firmware:"),                       // 10
      N_("Rewriting firmware:"),                     // 11
      N_("Prepare"),                                 // 12 state marker READY
      N_("Updating"),                                // 13 state marker RUNNING
      N_("Finished"),                                // 14 state marker FINISHED
      N_("Updates the firmware of a USB printer."),  // 15
      // 15 to 17 stand in every state, FINISHED included.
      N_("Keep the printer on and connected while it is being updated."),  // 16
      N_("Do not print to it from other programs meanwhile."),             // 17
      N_("Status:"),                                                     // 18 beside the status line
      N_("Leave the printer on until the update has finished."),        // 19 under the bars
      N_("The printer's firmware has been updated."),                    // 20
      // 21: asked in READY, while identifying, and during the transfer and the rewrite: true
      // in each, also where nothing has been sent yet.
      N_("Quit now? If the printer has already been switched to its update mode, it stays in it "
      "until you run this program again."),
  })});
  // Instruction text, READY; line 8 only for printers told apart by serial number.
  out.push_back({-1500, List({
      // TRANSLATORS: the instructions, one line each, joined into one text of at most 1023
      // bytes with the other lines of this list; each line at most 255 bytes.
      N_("This program writes new firmware into your printer."),
      N_("1. Connect the printer to this computer with a USB cable."),
      N_("2. Turn the printer on and wait until it is ready."),
      N_("3. Make sure that it is not printing and no job is waiting."),
      N_("4. Click Start: the printer model and both firmware versions appear."),
      N_("5. Check them, then click Update to write the new firmware."),
      N_("Do not turn the printer off or unplug it during the update."),
      N_("Connect only the one printer of this model that you want to update."),
      N_("Click Quit to leave without changing the printer."),
  })});
  // Completion text, FINISHED.
  out.push_back({-1501, List({
      // TRANSLATORS: the closing text, joined as the instructions are (at most 1023 bytes).
      N_("The new firmware is in the printer."),
      N_("1. Turn the printer off."),
      N_("2. Wait a few seconds, then turn it on again."),
      N_("3. Print a test page to check the printer."),
      N_("Click Finish to quit."),
  })});
  // Status line.
  out.push_back({500, List({
      // TRANSLATORS: the status line under the progress bars (at most 255 bytes each).
      N_("Printer found. Check the versions, then click Update."),
      N_("Switching the printer to its update mode..."),
      N_("Sending the firmware to the printer..."),
      N_("The printer is rewriting its firmware. Do not turn it off."),
  })});
  // Printer and link failures, by code (indexes 4, 5 and 11 are reached by no code).
  out.push_back({-2000, List({
      // TRANSLATORS: a stop alert's message (at most 255 bytes each).
      N_("The printer could not be prepared for the update."),
      N_("The printer did not accept the request."),
      N_("The printer's answer could not be read."),
      N_("The printer is busy."),
      N_("The printer is not ready."),
      N_("The printer's answer was incomplete."),
      N_("The printer did not report its firmware version."),
      N_("The printer did not report its status."),
      N_("The printer's answer was too long."),
      N_("The printer's identification could not be read."),
      N_("The printer did not answer in time."),
      N_("The communication with the printer over USB failed."),
      N_("The USB connection to the printer was lost."),
      N_("The printer reported an error."),
  })});
  out.push_back({-2002, List({
      // TRANSLATORS: a stop alert's message (at most 255 bytes).
      N_("There is not enough memory to run this program."),
  })});
  out.push_back({-2003, List({
      // TRANSLATORS: a stop alert's message (at most 255 bytes each).
      N_("The firmware file could not be read. Keep the program and its firmware file "
      "together in one folder and try again."),
      N_("There is more than one firmware file. Keep only the one for your printer beside "
      "the program."),
  })});
  out.push_back({-2004, List({
      // TRANSLATORS: a stop alert's message (at most 255 bytes each).
      N_("This program cannot run in this environment."),
      N_("This system is too old: the update needs system version 10.2.1 or later."),
      N_("No printer was found. Check that the printer is on and connected by USB."),
      N_("More than one printer of this model is connected. Connect only the one to update."),
      N_("The printer cannot take the update in its present state. Turn it off and on, then "
      "try again."),
      // 6: also while switching the printer to its update mode, before any firmware is sent.
      N_("The firmware could not be sent to the printer. If it has switched to its update mode, "
      "it stays there: leave it on and start the update again."),
      N_("The printer did not confirm the new firmware."),
      N_("Quit the Classic environment before you update the printer."),
      N_("The system's USB services could not be used."),
  })});
  return out;
}

}  // namespace

std::vector<ListedLine> StringListLines() {
  std::vector<ListedLine> out;
  for (const StringList& list : StringLists()) {
    SInt16 index = 0;
    for (const char* line : list.lines) out.push_back({list.id, ++index, _(line)});
  }
  return out;
}

void AddStringLists() {
  for (const StringList& list : StringLists()) {
    std::vector<std::vector<unsigned char>> items;
    for (const char* line : list.lines) {
      const std::string_view text = _(line);
      items.emplace_back(text.begin(), text.end());
    }
    plat::resources::AddBuiltin(kStringListType, list.id, plat::resources::PackStringList(items));
  }
}

std::vector<TooLong> TextsTooLong() {
  std::map<std::pair<SInt16, SInt16>, std::size_t> size;
  std::vector<TooLong> out;
  for (const ListedLine& line : StringListLines()) {
    size[{line.list, line.index}] = line.text.size();
    if (line.text.size() > kMaxLineBytes)
      out.push_back({line.list, line.index, line.text.size(), kMaxLineBytes});
  }
  // The long texts as the dialog joins them, with every line they can hold: a carriage
  // return after each line and one more before the last.
  auto joined = [&](SInt16 list, SInt16 lines) {
    std::size_t bytes = 0;
    for (SInt16 i = 1; i <= lines; ++i) bytes += size[{list, i}] + 1;
    if (bytes > kMaxJoinedBytes) out.push_back({list, 0, bytes, kMaxJoinedBytes});
  };
  joined(ui::kListInstructions, ui::kInstructionLastLine);
  joined(ui::kListCompletion, ui::kCompletionLastLine);
  return out;
}

}  // namespace flushutil::resources
