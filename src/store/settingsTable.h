#pragma once
// TEMPORARY STUB
#include "store/storedForms.h"
#include <QString>
namespace settingsTable {
struct range
{
    int minimum;
    int maximum;
};
inline range bounds(const QString &name)
{
    return name == setting::updateFrequency ? range { 1, 30 } : range { 0, 59 };
}
} // namespace settingsTable
