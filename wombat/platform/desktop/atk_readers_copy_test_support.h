#pragma once

// A reader's copy of an ATK object's children, as an AT-SPI client caches them.

#include <atk/atk.h>

#include <string>
#include <vector>

namespace wombat::desktop::test {

/// The children of `object` read once, then kept up to date only by the children-changed signals the
/// object raises, as an AT-SPI client's cache is: it never asks again. `faults` lists the signals
/// that did not fit the copy (a removal of another child, an index past the end).
class ReadersCopy {
 public:
  explicit ReadersCopy(AtkObject* object) : object_(object) {
    const int count = atk_object_get_n_accessible_children(object);
    for (int i = 0; i < count; ++i) {
      AtkObject* child = atk_object_ref_accessible_child(object, i);
      list.push_back(child);
      g_object_unref(child);
    }
    g_signal_connect(object, "children-changed::add", G_CALLBACK(&ReadersCopy::added), this);
    g_signal_connect(object, "children-changed::remove", G_CALLBACK(&ReadersCopy::removed), this);
  }
  ~ReadersCopy() { g_signal_handlers_disconnect_by_data(object_, this); }
  ReadersCopy(const ReadersCopy&) = delete;
  ReadersCopy& operator=(const ReadersCopy&) = delete;

  /// Whether the copy holds a child named `name`.
  bool holdsNamed(const std::string& name) const {
    for (AtkObject* child : list) {
      const char* childName = atk_object_get_name(child);
      if (childName != nullptr && name == childName) return true;
    }
    return false;
  }

  std::vector<AtkObject*> list;
  std::vector<std::string> faults;

 private:
  static void added(AtkObject*, guint index, AtkObject* child, gpointer data) {
    auto* copy = static_cast<ReadersCopy*>(data);
    if (index > copy->list.size()) {
      copy->faults.push_back("added at " + std::to_string(index) + " past the end");
      return;
    }
    copy->list.insert(copy->list.begin() + index, child);
  }
  static void removed(AtkObject*, guint index, AtkObject* child, gpointer data) {
    auto* copy = static_cast<ReadersCopy*>(data);
    if (index >= copy->list.size() || copy->list[index] != child) {
      copy->faults.push_back("removed at " + std::to_string(index) + " another child");
      return;
    }
    copy->list.erase(copy->list.begin() + index);
  }

  AtkObject* object_;
};

}  // namespace wombat::desktop::test
