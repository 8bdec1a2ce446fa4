#pragma once

#include <QString>

class UserDefaults;

// A threat put back from the quarantine is present again: its record in the
// stored report it was removed for reads as left alone ("No Action") and
// available, so the Reports page shows it as there.
class RestoredThreats
{
public:
    // Answers whether a stored report held the threat.
    static bool mark(UserDefaults &defaults, const QString &reportId, const QString &path);
};
