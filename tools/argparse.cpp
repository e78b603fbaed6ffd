/*
 * Turns a list of argument strings into named values or an exit status, and lays out the usage and
 * help text from the same option list. Options, ranges and defaults are registered first; parsing
 * then reads them without changing the parser. A parse runs in passes: it classifies the
 * arguments, fills in defaults, consumes options with their values, then checks for missing and
 * leftover arguments. A bad argument found in any pass is thrown as a BadCommandLine and caught at
 * the end of the same function, where it becomes an error text and status 2. The built-in help
 * option sits at index 0, and parsing relies on that.
 */
#include "tools/argparse.h"

#include "app/platform/console.h"

#include <QRegularExpression>

#include <optional>

namespace argparse {

namespace {

// Raised inside parse() for a bad command line; turned into status 2.
struct BadCommandLine {
    // Holds just the reason; the usage text, program name and "error:" are put in front where it
    // is caught.
    QString message;
};

QString quoted(const QString& s) {
    // Same quoting as the repr of a plain string: single quotes unless the text holds one.
    if (s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'))) return QLatin1Char('"') + s + QLatin1Char('"');
    // Reached when the text has no single quote, or has both kinds.
    QString escaped = s;
    // Backslashes are doubled first; in the other order, the backslash added before each quote
    // would itself be doubled.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Accepts an optional sign, surrounding white space and single underscores between digits: "1_000"
// gives 1000, while "_1", "1__0" and "1.0" give nothing. The underscores must go before the
// conversion, as toInt does not take them. A number too large for int also gives nothing, so the
// caller reports it as an invalid value rather than one out of range.
std::optional<int> to_integer(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?[0-9]+(?:_[0-9]+)*)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QString digits = m.captured(1);
    digits.remove(QLatin1Char('_'));
    bool ok = false;
    const int v = digits.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Infinity is matched by word because the pattern below takes digits only, which also means "nan"
// is refused. Lowering the case first lets "INF" and "1E5" through. Digits may be missing on one
// side of the point, so "5." and ".5" both pass, but a lone "." does not.
std::optional<double> to_real(const QString& text) {
    QString t = text.trimmed().toLower();
    if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity")) return qInf();
    if (t == QLatin1String("-inf") || t == QLatin1String("-infinity")) return -qInf();
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(?:[0-9]+(?:_[0-9]+)*(?:\\.(?:[0-9]+(?:_[0-9]+)*)?)?|\\.[0-9]+(?:_[0-9]+)*)"
                       "(?:e[+-]?[0-9]+(?:_[0-9]+)*)?$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    t.remove(QLatin1Char('_'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// Matches "-5", "-.5" and "-1.25", but not "-5." or "-1e5". Parsing uses it to let such text serve
// as the value of the option before it.
bool looks_like_negative_number(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^-[0-9]+$|^-[0-9]*\\.[0-9]+$"));
    return re.match(s).hasMatch();
}

// Greedy word wrap with collapsed white space, as the usual help formatter does.
QStringList wrap(const QString& text, int width) {
    // Blank text yields no words and so an empty list, which callers must allow for.
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    QString line;
    for (const QString& w : words) {
        // The 1 counts the joining space. With width 7, "one two three" gives "one two" (3 + 1 + 3
        // = 7 still fits) and then "three". A word longer than the width is never split and gets a
        // line to itself.
        if (!line.isEmpty() && line.size() + 1 + w.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + w;
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

}  // namespace

// Help is added before any caller can add an option, which fixes it at index 0; parse() maps "-h"
// to that index without a search.
Parser::Parser(QString prog, QString description) : _prog(std::move(prog)), _description(std::move(description)) {
    Option help;
    help.name = QStringLiteral("--help");
    help.dest = QStringLiteral("help");
    help.kind = Kind::Flag;
    help.help = QStringLiteral("show this help message and exit");
    help.is_help = true;
    _options.push_back(help);
}

// The default is stored as given: choices and range are checked only for values from the command
// line.
void Parser::add_option(const QString& name, Kind kind, const QVariant& default_value, bool required,
                        const QString& help, const QStringList& choices, const QString& dest) {
    Option o;
    o.name = name;
    // Only leading dashes are dropped, so "--out-dir" is stored under "out-dir" with its inner
    // dash kept.
    o.dest = dest.isEmpty() ? QString(name).remove(QRegularExpression(QStringLiteral("^-+"))) : dest;
    o.kind = kind;
    o.default_value = default_value;
    o.required = required;
    o.help = help;
    o.choices = choices;
    _options.push_back(o);
}

// The option must already be registered, as an unknown name changes nothing. An empty bound leaves
// that side open, and parse() applies the bounds to Integer options only.
void Parser::set_range(const QString& name, std::optional<int> min, std::optional<int> max) {
    for (Option& o : _options) {
        if (o.name != name) continue;
        o.min = min;
        o.max = max;
    }
}

// Several flags may share one destination, each writing its own value there when given.
void Parser::add_flag(const QString& name, const QString& dest, bool value, const QString& help) {
    Option o;
    o.name = name;
    o.dest = dest;
    o.kind = Kind::Flag;
    o.flag_value = value;
    o.help = help;
    // A flag's own default only applies when nobody set one for the destination.
    if (!_defaults.contains(dest)) o.default_value = !value;
    _options.push_back(o);
}

// A default set here wins over the one held by an option, whichever was registered first, and a
// second call for the same destination replaces the first.
void Parser::set_default(const QString& dest, const QVariant& value) { _defaults.insert(dest, value); }

// The default is set before the flags are added so that neither flag brings its own, opposite
// default. Both write to the same destination, so the later one on the command line decides.
void Parser::add_flag_pair(const QString& on, const QString& off, const QString& dest, bool default_value,
                           const QString& on_help, const QString& off_help) {
    set_default(dest, default_value);
    add_flag(on, dest, true, on_help);
    add_flag(off, dest, false, off_help);
}

// A missing, non-numeric or non-positive COLUMNS falls back to 80. Two columns are kept free, so
// the usual result is 78.
int Parser::width() const {
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return (ok && columns > 0 ? columns : 80) - 2;
}

QString Parser::metavar(const Option& o) const {
    if (!o.choices.isEmpty()) return QLatin1Char('{') + o.choices.join(QLatin1Char(',')) + QLatin1Char('}');
    return o.dest.toUpper();
}

// This is the left column of the help list; its length also decides how wide that column becomes.
QString Parser::invocation(const Option& o) const {
    if (o.is_help) return QStringLiteral("-h, --help");
    if (o.kind == Kind::Flag) return o.name;
    return o.name + QLatin1Char(' ') + metavar(o);
}

// Square brackets mark what may be left out, so a required option appears bare.
QString Parser::usage_part(const Option& o) const {
    if (o.is_help) return QStringLiteral("[-h]");
    const QString core = o.kind == Kind::Flag ? o.name : o.name + QLatin1Char(' ') + metavar(o);
    return o.required ? core : QLatin1Char('[') + core + QLatin1Char(']');
}

QString Parser::format_usage() const {
    const QString prefix = QStringLiteral("usage: ");
    QStringList parts;
    for (const Option& o : _options) parts << usage_part(o);
    const QString usage = _prog + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    const int text_width = width();
    if (prefix.size() + usage.size() <= text_width) return prefix + usage + QLatin1Char('\n');

    // Too long for one line: break it into bracketed groups and single words.
    static const QRegularExpression part_re(QStringLiteral("\\[.*?\\]+(?=\\s|$)|\\S+"));
    // A bracketed group such as "[--out OUT]" stays one piece, so an optional option is not parted
    // from its value name. A required option has no brackets and splits into separate words.
    QStringList opt_parts;
    auto it = part_re.globalMatch(parts.join(QLatin1Char(' ')));
    while (it.hasNext()) opt_parts << it.next().captured(0);

    // Fills lines up to text_width. With with_prefix set, the first line is measured from the end
    // of "usage: " instead of from the indent.
    auto get_lines = [&](const QStringList& items, const QString& indent, bool with_prefix) {
        QStringList lines;
        QStringList line;
        // Starting one short cancels the space counted before the first part of a line, which has
        // none.
        int line_len = with_prefix ? int(prefix.size()) - 1 : int(indent.size()) - 1;
        for (const QString& part : items) {
            // The check for an empty line stops a part that is too long from producing a blank
            // line before it; it is placed alone and overruns.
            if (line_len + 1 + part.size() > text_width && !line.isEmpty()) {
                lines << indent + line.join(QLatin1Char(' '));
                line.clear();
                line_len = int(indent.size()) - 1;
            }
            line << part;
            line_len += int(part.size()) + 1;
        }
        if (!line.isEmpty()) lines << indent + line.join(QLatin1Char(' '));
        // The first line follows "usage: " directly, so the indent it was given with the others is
        // cut off again.
        if (with_prefix && !lines.isEmpty()) lines[0] = lines[0].mid(indent.size());
        return lines;
    };

    QStringList lines;
    // With a width of 78 the limit is 58.5, so a program name of up to 51 characters shares its
    // line with the options, and later lines align after it. A longer name stands alone, with the
    // options indented by 7 below it.
    if (prefix.size() + _prog.size() <= 0.75 * text_width) {
        const QString indent(prefix.size() + _prog.size() + 1, QLatin1Char(' '));
        lines = get_lines(QStringList{_prog} + opt_parts, indent, true);
    } else {
        const QString indent(prefix.size(), QLatin1Char(' '));
        lines << _prog;
        lines += get_lines(opt_parts, indent, false);
    }
    return prefix + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString Parser::format_help() const {
    const int w = width();
    QString out = format_usage() + QLatin1Char('\n');
    if (!_description.isEmpty()) out += wrap(_description, w).join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    out += QStringLiteral("options:\n");

    int max_len = 0;
    // The extra 2 is the indent in front of each option.
    for (const Option& o : _options) max_len = qMax(max_len, int(invocation(o).size()) + 2);
    // The help text starts at column 24 at most, and further left on narrow terminals, but never
    // before column 4.
    const int max_help_position = qMin(24, qMax(w - 20, 4));
    // With "-h, --help" as the longest entry, max_len is 12, the help text starts at column 14 and
    // action_width becomes 10, exactly the length of that entry.
    const int help_position = qMin(max_len + 2, max_help_position);
    // The floor of 11 keeps the wrap width positive on very narrow terminals, at the price of
    // overrunning them.
    const int help_width = qMax(w - help_position, 11);
    const int action_width = help_position - 2 - 2;

    for (const Option& o : _options) {
        const QString header = invocation(o);
        if (o.help.isEmpty()) {
            out += QStringLiteral("  ") + header + QLatin1Char('\n');
            continue;
        }
        const QStringList help_lines = wrap(o.help, help_width);
        int first = 0;
        // A header that fits shares its line with the first line of help; a longer one takes its
        // own line and all the help goes below.
        if (header.size() <= action_width) {
            // value(0) gives an empty string when the help is only white space and wrapping
            // returned no lines.
            out += QStringLiteral("  ") + header.leftJustified(action_width) + QStringLiteral("  ") + help_lines.value(0) +
                   QLatin1Char('\n');
            first = 1;
        } else {
            out += QStringLiteral("  ") + header + QLatin1Char('\n');
        }
        for (int i = first; i < help_lines.size(); ++i)
            out += QString(help_position, QLatin1Char(' ')) + help_lines[i] + QLatin1Char('\n');
    }
    return out;
}

// Reports problems through the result and the error output; a BadCommandLine does not leave this
// function. Classification errors come first, then errors in the order of the arguments, then
// missing options, then unrecognized arguments.
Result Parser::parse(const QStringList& args) const {
    Result result;
    try {
        // Classify every argument first, as prefix ambiguity is reported before anything is consumed.
        struct Item {
            bool is_option = false;
            int option = -1;  // index into _options, -1 for an unknown option
            QString text;
            // Optional so that "--name=", which gives an empty value, differs from "--name", which
            // takes the next argument.
            std::optional<QString> explicit_value;
        };
        std::vector<Item> items;
        bool after_double_dash = false;
        for (const QString& arg : args) {
            Item item;
            item.text = arg;
            // A lone "-" and an empty string count as plain text, so they can be option values.
            if (after_double_dash || arg.isEmpty() || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
                items.push_back(item);
                continue;
            }
            if (arg == QLatin1String("--")) {
                // The marker itself is dropped, and everything after it is plain text even when it
                // starts with a dash.
                after_double_dash = true;
                continue;
            }
            item.is_option = true;
            auto exact = [&](const QString& name) -> int {
                if (name == QLatin1String("-h")) return 0;
                for (size_t i = 0; i < _options.size(); ++i)
                    if (_options[i].name == name) return int(i);
                return -1;
            };
            // A full name is tried before prefixes, so "--out" stays usable when "--out-dir"
            // exists too.
            if (int i = exact(arg); i >= 0) {
                item.option = i;
                items.push_back(item);
                continue;
            }
            // The split is at the first equals sign, so "--name=a=b" gives the value "a=b".
            const int eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0) {
                if (int i = exact(arg.left(eq)); i >= 0) {
                    item.option = i;
                    item.explicit_value = arg.mid(eq + 1);
                    items.push_back(item);
                    continue;
                }
            }
            // A double-dash name may be shortened as long as exactly one option starts with it.
            if (arg.startsWith(QLatin1String("--"))) {
                const QString prefix = eq > 0 ? arg.left(eq) : arg;
                QStringList names;
                int found = -1;
                for (size_t i = 0; i < _options.size(); ++i) {
                    if (_options[i].name.startsWith(prefix)) {
                        names << _options[i].name;
                        found = int(i);
                    }
                }
                if (names.size() > 1)
                    throw BadCommandLine{QStringLiteral("ambiguous option: %1 could match %2").arg(arg, names.join(QStringLiteral(", ")))};
                if (found >= 0) {
                    item.option = found;
                    if (eq > 0) item.explicit_value = arg.mid(eq + 1);
                    items.push_back(item);
                    continue;
                }
            } else if (arg.size() > 2 && arg.startsWith(QLatin1String("-h"))) {
                // Text joined to "-h", as in "-hx", is kept as a value so that the flag check
                // below rejects it with a message.
                item.option = 0;
                item.explicit_value = arg.mid(2);
                items.push_back(item);
                continue;
            }
            // Only text that matched no option gets here. Negative numbers and text with a space
            // become plain values; the rest stays an unknown option with index -1, which cannot be
            // taken as a value.
            if (looks_like_negative_number(arg) || arg.contains(QLatin1Char(' '))) item.is_option = false;
            items.push_back(item);
        }

        Values values;
        for (const auto& [dest, value] : _defaults.asKeyValueRange()) values.set(dest, value);
        for (const Option& o : _options) {
            // When options share a destination, the first one registered supplies the default.
            // Help is skipped, so it leaves no value behind.
            if (o.is_help || values.has(o.dest) || _defaults.contains(o.dest)) continue;
            values.set(o.dest, o.default_value);
        }

        QStringList extras;
        // Tracks options actually given, since a default does not satisfy a required one.
        std::vector<bool> seen(_options.size(), false);
        for (size_t k = 0; k < items.size(); ++k) {
            const Item& item = items[k];
            if (!item.is_option || item.option < 0) {
                // Kept for later instead of failing now, so a help option further on still works
                // and missing options are reported first.
                extras << item.text;
                continue;
            }
            const Option& o = _options[size_t(item.option)];
            const QString arg_name = o.is_help ? QStringLiteral("-h/--help") : o.name;
            if (o.kind == Kind::Flag) {
                // A flag takes no value, so "--flag=1" is an error, even when the text after the
                // sign is empty.
                if (item.explicit_value)
                    throw BadCommandLine{QStringLiteral("argument %1: ignored explicit argument %2").arg(arg_name, quoted(*item.explicit_value))};
                // Help ends the parse at once: later values are not converted and missing options
                // are not reported.
                if (o.is_help) {
                    // Help that cannot be written is a failed run.
                    result.exit_status = platform::write_output_text(format_help()) ? 0 : 1;
                    return result;
                }
                values.set(o.dest, o.flag_value);
                seen[size_t(item.option)] = true;
                continue;
            }
            QString raw;
            if (item.explicit_value) {
                raw = *item.explicit_value;
            } else if (k + 1 < items.size() && !items[k + 1].is_option) {
                // Advancing k here consumes the value, so the loop does not meet it again as a
                // stray argument.
                raw = items[++k].text;
            } else {
                throw BadCommandLine{QStringLiteral("argument %1: expected one argument").arg(arg_name)};
            }
            QVariant value;
            if (o.kind == Kind::Integer) {
                const auto v = to_integer(raw);
                if (!v) throw BadCommandLine{QStringLiteral("argument %1: invalid int value: %2").arg(arg_name, quoted(raw))};
                // Both bounds are inclusive. At least one is set inside this branch, so the last
                // form of the message can rely on the maximum.
                if ((o.min && *v < *o.min) || (o.max && *v > *o.max)) {
                    const QString range = o.min && o.max ? QStringLiteral("%1 to %2").arg(*o.min).arg(*o.max)
                                          : o.min   ? QStringLiteral("%1 or more").arg(*o.min)
                                                    : QStringLiteral("%1 or less").arg(*o.max);
                    throw BadCommandLine{QStringLiteral("argument %1: %2 is out of range (%3)").arg(arg_name, raw.trimmed(), range)};
                }
                value = *v;
            } else if (o.kind == Kind::Real) {
                const auto v = to_real(raw);
                if (!v) throw BadCommandLine{QStringLiteral("argument %1: invalid float value: %2").arg(arg_name, quoted(raw))};
                value = *v;
            } else {
                // An empty path would quietly mean the current folder.
                if (o.kind == Kind::Path && raw.isEmpty())
                    throw BadCommandLine{QStringLiteral("argument %1: empty path (name a folder; \".\" is the current one)").arg(arg_name)};
                value = raw;
            }
            // The converted value is compared, not the typed text: an Integer given as "07"
            // matches the choice "7".
            if (!o.choices.isEmpty() && !o.choices.contains(value.toString())) {
                QStringList q;
                for (const QString& c : o.choices) q << quoted(c);
                throw BadCommandLine{QStringLiteral("argument %1: invalid choice: %2 (choose from %3)")
                                         .arg(arg_name, quoted(raw), q.join(QStringLiteral(", ")))};
            }
            values.set(o.dest, value);
            seen[size_t(item.option)] = true;
        }

        QStringList missing;
        for (size_t i = 0; i < _options.size(); ++i)
            if (_options[i].required && !seen[i]) missing << _options[i].name;
        // All missing options are named in one message, in the order they were registered.
        if (!missing.isEmpty())
            throw BadCommandLine{QStringLiteral("the following arguments are required: ") + missing.join(QStringLiteral(", "))};
        if (!extras.isEmpty()) throw BadCommandLine{QStringLiteral("unrecognized arguments: ") + extras.join(QLatin1Char(' '))};

        // Set only after every check has passed; on an error the values gathered so far are not
        // handed over.
        result.run = true;
        result.values = values;
        return result;
    } catch (const BadCommandLine& bad) {
        platform::write_error_text(format_usage() + _prog + QStringLiteral(": error: ") + bad.message + QLatin1Char('\n'));
        result.run = false;
        result.exit_status = 2;
        return result;
    }
}

}  // namespace argparse
