#include "scan/PersistenceRules.h"

#include "platform/Log.h"
#include "scan/DetectionData.h"
#include "scan/PersistenceSignals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList strings(const QJsonObject &object, const QString &key, QString *problem)
{
    QStringList list;
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return list;
    if (!value.isArray()) {
        *problem = QStringLiteral("\"%1\" is not a list").arg(key);
        return list;
    }
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString() || entry.toString().isEmpty()) {
            *problem = QStringLiteral("\"%1\" holds an entry that is not a text").arg(key);
            return {};
        }
        list.append(entry.toString());
    }
    return list;
}

QList<QRegularExpression> patterns(const QJsonObject &object, const QString &key, QString *problem)
{
    QList<QRegularExpression> list;
    for (const QString &text : strings(object, key, problem)) {
        QRegularExpression pattern(text, QRegularExpression::CaseInsensitiveOption);
        if (!pattern.isValid()) {
            *problem = QStringLiteral("pattern \"%1\": %2").arg(text, pattern.errorString());
            return {};
        }
        pattern.optimize();
        list.append(pattern);
    }
    return list;
}

QString unknownSignal(const QStringList &names)
{
    const QStringList &known = PersistenceSignals::names();
    for (const QString &name : names) {
        if (!known.contains(name))
            return name;
    }
    return QString();
}

std::optional<PersistenceRule> ruleFrom(const QJsonObject &object, QString *problem)
{
    PersistenceRule rule;
    rule.id = object.value(QStringLiteral("id")).toString();
    rule.family = object.value(QStringLiteral("family")).toString();
    rule.reason = object.value(QStringLiteral("reason")).toString();
    rule.source = object.value(QStringLiteral("source")).toString();
    if (rule.id.isEmpty() || rule.reason.isEmpty() || rule.source.isEmpty()) {
        *problem = QStringLiteral("a rule needs an id, a reason and a source");
        return std::nullopt;
    }
    rule.kinds = strings(object, QStringLiteral("kinds"), problem);
    rule.all = strings(object, QStringLiteral("all"), problem);
    rule.any = strings(object, QStringLiteral("any"), problem);
    rule.none = strings(object, QStringLiteral("none"), problem);
    rule.labels = patterns(object, QStringLiteral("labels"), problem);
    rule.programs = patterns(object, QStringLiteral("programs"), problem);
    rule.plists = patterns(object, QStringLiteral("plists"), problem);
    rule.arguments = patterns(object, QStringLiteral("arguments"), problem);
    if (!problem->isEmpty())
        return std::nullopt;
    const QString unknown = unknownSignal(rule.all + rule.any + rule.none);
    if (!unknown.isEmpty()) {
        *problem = QStringLiteral("unknown signal \"%1\"").arg(unknown);
        return std::nullopt;
    }
    // A rule must say something positive about an item; one made of kinds and
    // absent signals only would judge almost everything.
    if (rule.all.isEmpty() && rule.any.isEmpty() && rule.labels.isEmpty() && rule.programs.isEmpty()
        && rule.plists.isEmpty() && rule.arguments.isEmpty()) {
        *problem = QStringLiteral("a rule needs a signal or a pattern");
        return std::nullopt;
    }
    return rule;
}

} // namespace

const PersistenceRules &PersistenceRules::builtIn()
{
    static const PersistenceRules rules = [] {
        PersistenceRules loaded = fromJson(DetectionData::inUse().section(QStringLiteral("persistence")));
        for (const QString &error : loaded.errors())
            Log::warning(QStringLiteral("Persistence rules: %1").arg(error));
        return loaded;
    }();
    return rules;
}

PersistenceRules PersistenceRules::fromJson(const QByteArray &json)
{
    PersistenceRules result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        result.m_errors.append(QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
        return result;
    }
    const QJsonValue rules = document.object().value(QStringLiteral("rules"));
    if (!rules.isArray()) {
        result.m_errors.append(QStringLiteral("no list \"rules\""));
        return result;
    }
    int index = 0;
    for (const QJsonValue &value : rules.toArray()) {
        ++index;
        QString problem;
        const std::optional<PersistenceRule> rule = value.isObject()
            ? ruleFrom(value.toObject(), &problem)
            : (problem = QStringLiteral("not an object"), std::nullopt);
        if (rule && result.rule(rule->id)) {
            result.m_errors.append(QStringLiteral("rule %1: the id \"%2\" is used twice").arg(index).arg(rule->id));
            continue;
        }
        if (!rule) {
            result.m_errors.append(QStringLiteral("rule %1: %2").arg(index).arg(problem));
            continue;
        }
        result.m_rules.append(*rule);
    }
    return result;
}

const PersistenceRule *PersistenceRules::rule(const QString &id) const
{
    for (const PersistenceRule &rule : m_rules) {
        if (rule.id == id)
            return &rule;
    }
    return nullptr;
}

PersistenceRules::Verdict PersistenceRules::judge(const PersistenceItem &item, const QSet<QString> &signalNames) const
{
    Verdict verdict;
    for (const PersistenceRule &rule : m_rules) {
        if (rule.matches(item, signalNames))
            verdict.matched.append(&rule);
    }
    return verdict;
}

QString PersistenceRules::Verdict::family() const
{
    for (const PersistenceRule *rule : matched) {
        if (!rule->family.isEmpty())
            return rule->family;
    }
    return kUnknownFamily;
}

QString PersistenceRules::Verdict::reason() const
{
    QStringList reasons;
    for (const PersistenceRule *rule : matched) {
        if (!reasons.contains(rule->reason))
            reasons.append(rule->reason);
    }
    return reasons.join(QStringLiteral("; "));
}

QStringList PersistenceRules::Verdict::ruleIds() const
{
    QStringList ids;
    for (const PersistenceRule *rule : matched)
        ids.append(rule->id);
    return ids;
}
