// The program's string lists: every text that the user sees. Lines that are joined into
// the dialog's long texts are kept short, so that the instruction text (nine lines and
// three separators) and the completion text stay well within 1023 characters.
#include <initializer_list>
#include <string_view>

#include "platform/resources.h"
#include "resources/resource_file.h"

namespace flushutil::resources {
namespace {

struct StringList {
  SInt16 id;
  std::vector<unsigned char> data;
};

std::vector<unsigned char> List(std::initializer_list<std::string_view> lines) {
  std::vector<std::vector<unsigned char>> items;
  for (auto line : lines) items.emplace_back(line.begin(), line.end());
  return plat::resources::PackStringList(items);
}

std::vector<StringList> StringLists() {
  std::vector<StringList> out;
  // The dialog: titles, labels, fixed texts, and the two questions and confirmations.
  out.push_back({-1000, List({
      "Update",                                  // 1 item 2: rewrite the identified printer
      "Quit",                                    // 2 item 1 while an update may run
      "Finish",                                  // 3 item 1 once the update is confirmed
      "Start",                                   // 4 item 3: identify the printer
      "Back",                                    // 5 item 3 while running: back to the start
      "Printer Firmware Update",                 // 6 window title
      "Printer model:",                          // 7
      "Firmware in the printer:",                // 8
      "Firmware in this update:",                // 9
      "Sending firmware:",                       // 10
      "Rewriting firmware:",                     // 11
      "Prepare",                                 // 12 state marker READY
      "Updating",                                // 13 state marker RUNNING
      "Finished",                                // 14 state marker FINISHED
      "Updates the firmware of a USB printer.",  // 15
      // 15 to 17 stand in every state, FINISHED included.
      "Keep the printer on and connected while it is being updated.",  // 16
      "Do not print to it from other programs meanwhile.",             // 17
      "Status:",                                                     // 18 beside the status line
      "Leave the printer on until the update has finished.",        // 19 under the bars
      "The printer's firmware has been updated.",                    // 20
      // 21: asked in READY, while identifying, and during the transfer and the rewrite: true
      // in each, also where nothing has been sent yet.
      "Quit now? If the printer has already been switched to its update mode, it stays in it "
      "until you run this program again.",
  })});
  // Instruction text, READY; line 8 only for printers told apart by serial number.
  out.push_back({-1500, List({
      "This program writes new firmware into your printer.",
      "1. Connect the printer to this computer with a USB cable.",
      "2. Turn the printer on and wait until it is ready.",
      "3. Make sure that it is not printing and no job is waiting.",
      "4. Click Start: the printer model and both firmware versions appear.",
      "5. Check them, then click Update to write the new firmware.",
      "Do not turn the printer off or unplug it during the update.",
      "Connect only the one printer of this model that you want to update.",
      "Click Quit to leave without changing the printer.",
  })});
  // Completion text, FINISHED.
  out.push_back({-1501, List({
      "The new firmware is in the printer.",
      "1. Turn the printer off.",
      "2. Wait a few seconds, then turn it on again.",
      "3. Print a test page to check the printer.",
      "Click Finish to quit.",
  })});
  // Status line.
  out.push_back({500, List({
      "Printer found. Check the versions, then click Update.",
      "Switching the printer to its update mode...",
      "Sending the firmware to the printer...",
      "The printer is rewriting its firmware. Do not turn it off.",
  })});
  // Printer and link failures, by code (indexes 4, 5 and 11 are reached by no code).
  out.push_back({-2000, List({
      "The printer could not be prepared for the update.",
      "The printer did not accept the request.",
      "The printer's answer could not be read.",
      "The printer is busy.",
      "The printer is not ready.",
      "The printer's answer was incomplete.",
      "The printer did not report its firmware version.",
      "The printer did not report its status.",
      "The printer's answer was too long.",
      "The printer's identification could not be read.",
      "The printer did not answer in time.",
      "The communication with the printer over USB failed.",
      "The USB connection to the printer was lost.",
      "The printer reported an error.",
  })});
  out.push_back({-2002, List({
      "There is not enough memory to run this program.",
  })});
  out.push_back({-2003, List({
      "The firmware file could not be read. Keep the program and its firmware file "
      "together in one folder and try again.",
      "There is more than one firmware file. Keep only the one for your printer beside "
      "the program.",
  })});
  out.push_back({-2004, List({
      "This program cannot run in this environment.",
      "This system is too old: the update needs system version 10.2.1 or later.",
      "No printer was found. Check that the printer is on and connected by USB.",
      "More than one printer of this model is connected. Connect only the one to update.",
      "The printer cannot take the update in its present state. Turn it off and on, then "
      "try again.",
      // 6: also while switching the printer to its update mode, before any firmware is sent.
      "The firmware could not be sent to the printer. If it has switched to its update mode, "
      "it stays there: leave it on and start the update again.",
      "The printer did not confirm the new firmware.",
      "Quit the Classic environment before you update the printer.",
      "The system's USB services could not be used.",
  })});
  return out;
}

}  // namespace

void AddStringLists() {
  for (auto& list : StringLists())
    plat::resources::AddBuiltin(kStringListType, list.id, std::move(list.data));
}

}  // namespace flushutil::resources
