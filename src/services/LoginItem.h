#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AlertPresenter;
class Platform;
class Preferences;

// Start at login through the helper executable: on Linux an XDG autostart
// entry "$XDG_CONFIG_HOME/autostart/com.brindlecast.AdwareHelper.desktop"
// (~/.config when the variable is unset or not absolute) that runs
// sweepling-helper with the options the application was started with (volume,
// user, settings), which the helper hands on to the application. A
// registration that fails shows the "Error" alert and the setting is stored
// all the same.
class LoginItem
{
public:
    // alerts answers the presenter in use when an alert is due: the
    // application may replace its presenter after this object was made.
    using Alerts = std::function<AlertPresenter &()>;
    LoginItem(Alerts alerts, Preferences &settings, QString helperPath, QStringList applicationArguments = {});

    static QString autostartFolder();
    static QString entryPath();
    // The entry's text for a helper at helperPath that starts the application
    // with applicationArguments.
    static QByteArray entryContents(const QString &helperPath, const QStringList &applicationArguments = {});
    // A path as one argument of an entry's Exec line (quoted, escaped).
    static QString execArgument(const QString &path);

    // Writes (true) or removes (false) the entry; answers false on failure.
    bool registerHelper(bool enabled) const;
    bool isRegistered() const;

    // The Dashboard's check box: register or unregister, store "kIsRunOnStart".
    void setStartAtLoginEnabled(bool enabled);

    // At start, when start at login is on: tells a running helper to end.
    void terminateHelper() const;

    // The options that start the application on platform's volume, user and
    // settings again: absolute paths; the settings only when a file was named.
    static QStringList applicationArgumentsFor(Platform &platform);

    // sweepling-helper beside the running executable.
    static QString helperBesideApplication();

private:
    Alerts m_alerts;
    Preferences &m_settings;
    QString m_helperPath;
    QStringList m_applicationArguments;
};
