#pragma once
// Command-line option parser shared by the batch scripts. It reproduces the
// usage, help and error texts users of these scripts already know: long
// options with "=value" or next-argument values, unique prefixes, flag pairs
// writing one destination (last one wins), required options, choices, integer
// and decimal values and -h/--help. Paths must not be empty and integers may
// be held to a range: either is refused as a bad command line.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace argparse {

// Path: text that names a file or folder; an empty one is refused rather
// than taken as the current folder.
enum class Kind { Text, Path, Integer, Real, Flag };

// The parsed options, by destination name.
class Values {
public:
    QString text(const QString& dest) const { return _values.value(dest).toString(); }
    int integer(const QString& dest) const { return _values.value(dest).toInt(); }
    double real(const QString& dest) const { return _values.value(dest).toDouble(); }
    bool flag(const QString& dest) const { return _values.value(dest).toBool(); }
    bool has(const QString& dest) const { return _values.contains(dest) && !_values.value(dest).isNull(); }
    void set(const QString& dest, const QVariant& value) { _values.insert(dest, value); }

private:
    QMap<QString, QVariant> _values;
};

// Outcome of a parse: either values to run with, or a finished process
// status (0 after help, 2 after a bad command line) whose text is already written.
struct Result {
    bool run = false;
    int exit_status = 0;
    Values values;
};

class Parser {
public:
    // `prog` is the program name shown in usage and errors.
    explicit Parser(QString prog, QString description = {});

    // Value option ("--name VALUE" or "--name=VALUE"). An empty `dest` is the
    // name without its dashes. `choices` are compared after conversion.
    void add_option(const QString& name, Kind kind, const QVariant& default_value = {}, bool required = false,
                    const QString& help = {}, const QStringList& choices = {}, const QString& dest = {});
    // Holds an integer option's value to `min`..`max` (either end open).
    void set_range(const QString& name, std::optional<int> min, std::optional<int> max = std::nullopt);
    // Switch that stores `value` into `dest`.
    void add_flag(const QString& name, const QString& dest, bool value, const QString& help = {});
    // Default of a destination, used when no option writes it.
    void set_default(const QString& dest, const QVariant& value);
    // Two switches writing one destination: `on` stores true, `off` false,
    // `default_value` when neither is given.
    void add_flag_pair(const QString& on, const QString& off, const QString& dest, bool default_value,
                       const QString& on_help = {}, const QString& off_help = {});

    // Parses the arguments after the program path. Help goes to standard
    // output, errors (usage plus "prog: error: ...") to standard error.
    Result parse(const QStringList& args) const;

    QString format_usage() const;
    QString format_help() const;

private:
    struct Option {
        QString name;
        QString dest;
        Kind kind;
        QVariant default_value;
        bool required = false;
        QString help;
        QStringList choices;
        std::optional<int> min;
        std::optional<int> max;
        bool flag_value = false;
        bool is_help = false;
    };

    QString invocation(const Option& o) const;
    QString usage_part(const Option& o) const;
    QString metavar(const Option& o) const;
    int width() const;

    QString _prog;
    QString _description;
    std::vector<Option> _options;
    QMap<QString, QVariant> _defaults;
};

}  // namespace argparse
