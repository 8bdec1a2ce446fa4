#pragma once

#include <QString>

// Every key the application keeps in the user's preferences.
namespace PreferenceKeys {
inline const QString NSApplicationCrashOnExceptions = QStringLiteral("NSApplicationCrashOnExceptions");
inline const QString NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints =
    QStringLiteral("NSConstraintBasedLayoutVisualizeMutuallyExclusiveConstraints");
inline const QString SandboxingDone = QStringLiteral("SandboxingDone");
inline const QString kSaveDirectory = QStringLiteral("kSaveDirectory");
inline const QString kSaveDirectoryForHD8 = QStringLiteral("kSaveDirectoryForHD-8");
inline const QString LibraryAccess = QStringLiteral("Library Access");
inline const QString kLastScanDate = QStringLiteral("kLastScanDate");
inline const QString kSaveReport = QStringLiteral("kSaveReport");
inline const QString ScheduleOn = QStringLiteral("ScheduleOn");
inline const QString ScheduleStartDate = QStringLiteral("ScheduleStartDate");
inline const QString ScheduleEndDate = QStringLiteral("ScheduleEndDate");
inline const QString ScheduleTime = QStringLiteral("ScheduleTime");
inline const QString ScheduleType = QStringLiteral("ScheduleType");
inline const QString ScheduleDate = QStringLiteral("ScheduleDate");
inline const QString kIsRunOnStart = QStringLiteral("kIsRunOnStart");
inline const QString kIsDockIcon = QStringLiteral("kIsDockIcon");
inline const QString RealTimeScanONOFF = QStringLiteral("RealTimeScanONOFF");
// The quarantine: the largest item it takes (bytes), how many days an item
// is kept, and the most it holds (bytes).
inline const QString kQuarantineItemLimit = QStringLiteral("kQuarantineItemLimit");
inline const QString kQuarantineMaxAgeDays = QStringLiteral("kQuarantineMaxAgeDays");
inline const QString kQuarantineMaxTotal = QStringLiteral("kQuarantineMaxTotal");
// Address of the remote text file behind "SandboxingDone".
inline const QString SandboxingURL = QStringLiteral("SandboxingURL");
// Address of the detection data update manifest (empty: the built-in one).
inline const QString DetectionDataUpdateURL = QStringLiteral("DetectionDataUpdateURL");
// Whether newer detection data is looked for once a day, and when it was last.
inline const QString DetectionDataAutomaticUpdate = QStringLiteral("DetectionDataAutomaticUpdate");
inline const QString DetectionDataLastCheck = QStringLiteral("DetectionDataLastCheck");
} // namespace PreferenceKeys
