#pragma once
// The one table of tooltip texts, shared by the launcher window, the rename
// tools, the directory printer and the image manager. Lookups are strict: a
// key that is not in the table is a programming fault and throws, so a typo
// shows up the first time the control is built instead of as a silent blank
// tooltip. The table is constant data, initialised before any code runs, and
// is only ever read (interface thread, while controls are built).
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace tooltips {

struct TooltipEntry {
    std::u16string_view key;
    std::u16string_view text;
};

class TooltipTable {
public:
    constexpr TooltipTable(const TooltipEntry* entries, std::size_t count) : _entries(entries), _count(count) {}

    // The text stored under `key`; throws std::out_of_range naming the key when absent.
    QString at(QStringView key) const;
    bool contains(QStringView key) const;
    std::size_t size() const { return _count; }
    // Keys in stored order.
    QStringList keys() const;

private:
    const TooltipEntry* find(QStringView key) const;

    const TooltipEntry* _entries;
    std::size_t _count;
};

extern const TooltipTable TOOLTIPS;

}  // namespace tooltips
