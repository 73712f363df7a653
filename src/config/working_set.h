#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace corvane {

// The copy of named records (filters, actions) that a settings page edits
// until Save. Rows are the names the page lists, newest first. Removing a row
// keeps the record, so its name stays taken until Save; Saved() keeps only
// the records that still have a row.
template <typename Item>
class WorkingSet {
public:
    // Fills the set from the stored map; each name goes in as the new first
    // row, as the page lists them.
    void Load(const std::map<std::string, Item>& stored) {
        items_ = stored;
        rows_.clear();
        for (const auto& [name, item] : stored) rows_.insert(rows_.begin(), name);
    }
    void Clear() {
        items_.clear();
        rows_.clear();
    }

    bool Has(const std::string& name) const { return items_.count(name) != 0; }
    const Item* Find(const std::string& name) const {
        auto it = items_.find(name);
        return it == items_.end() ? nullptr : &it->second;
    }

    // A new record under a name the set does not hold yet (case-sensitive);
    // its row goes first. False when the name is taken.
    bool AddNew(const std::string& name, const Item& item) {
        if (Has(name)) return false;
        items_.emplace(name, item);
        rows_.insert(rows_.begin(), name);
        return true;
    }
    // Changes a record the set holds; false for an unknown name.
    bool Update(const std::string& name, const Item& item) {
        auto it = items_.find(name);
        if (it == items_.end()) return false;
        it->second = item;
        return true;
    }
    // Drops the row at `row` when its name is in the set.
    bool RemoveRow(size_t row) {
        if (row >= rows_.size() || !Has(rows_[row])) return false;
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
        return true;
    }

    const std::vector<std::string>& Rows() const { return rows_; }
    bool HasRow(const std::string& name) const {
        return std::find(rows_.begin(), rows_.end(), name) != rows_.end();
    }

    // What Save stores: the records whose name still has a row.
    std::map<std::string, Item> Saved() const {
        std::map<std::string, Item> out;
        for (const auto& [name, item] : items_) {
            if (HasRow(name)) out.emplace(name, item);
        }
        return out;
    }

private:
    std::map<std::string, Item> items_;
    std::vector<std::string> rows_;
};

}  // namespace corvane
