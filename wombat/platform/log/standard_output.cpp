/*
 * Hands each diagnostic line to the installed writer, or to the system log when the slot is empty.
 */
#include "wombat/platform/log/standard_output.h"

#include <mutex>

#include "wombat/platform/log/system_log.h"

namespace wombat::log {

namespace {

std::mutex writerMutex;

StandardOutput::Writer& writerSlot() {
  static StandardOutput::Writer slot;
  return slot;
}

}  // namespace

void StandardOutput::writeLine(std::string_view line) {
  // Held while the writer runs, so lines cannot overlap. The mutex is not recursive: a writer must
  // not call writeLine or install.
  std::lock_guard lock(writerMutex);
  if (auto& writer = writerSlot()) {
    writer(line);
    return;
  }
  SystemLog::write("Wombat", "Diagnostics", Level::debug, line);
}

StandardOutput::Writer StandardOutput::install(Writer writer) {
  std::lock_guard lock(writerMutex);
  std::swap(writerSlot(), writer);
  return writer;
}

}  // namespace wombat::log
