// SPDX-License-Identifier: MIT
// Writing the records of tessara-cli: escaping of names for TSV and JSON,
// NUL-terminated fields, and checked writes to stdout.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tessara::cli {

enum class OutputFormat { Tsv, Json };

// Writes to stdout. A write error prints "tessara-cli: cannot write the
// output: REASON" and ends the process with status 1; a closed pipe ends it
// quietly.
void WriteOut(const char* data, std::size_t size);
inline void WriteOut(const std::string& text) { WriteOut(text.data(), text.size()); }
// Flushes and closes stdout, with the same handling of errors.
void CloseOut();

// A path or text field of a TSV line: backslash, tab, newline and carriage
// return become \\, \t, \n and \r; every other byte is kept.
void AppendTsvField(std::string& out, const std::string& text);

// Appends a JSON string literal, always valid UTF-8: each byte that is not
// part of a valid UTF-8 sequence becomes U+FFFD; control characters are
// escaped. Returns whether text was valid UTF-8.
bool AppendJsonString(std::string& out, const std::string& text);
std::string JsonString(const std::string& text);
std::string Base64(const std::string& bytes);
// Appends `"name": "text"`, followed by `, "name_base64": "..."` with the
// exact bytes when text is not valid UTF-8.
void AppendJsonMember(std::string& out, const char* name, const std::string& text);
std::string JsonMember(const char* name, const std::string& text);

// Builds one record of the TSV output, or of the NUL-separated output
// (every field ends with a NUL, fields raw).
class Record {
public:
    explicit Record(std::string& out, bool nul) : m_out(out), m_nul(nul) {}
    void Field(const std::string& text) {
        Separate();
        if (m_nul) m_out += text;
        else AppendTsvField(m_out, text);
    }
    // Closes the record.
    void End() { m_out += m_nul ? '\0' : '\n'; }

private:
    void Separate() {
        if (m_nul) {
            if (m_started) m_out += '\0';
        } else if (m_started) {
            m_out += '\t';
        }
        m_started = true;
    }
    std::string& m_out;
    bool m_nul;
    bool m_started = false;
};

// Paths one a record (TSV-escaped, or NUL-terminated), or a JSON array of
// {"path": ...} objects. Each path goes out at once when eachAtOnce (so that
// an interrupted run shows what it did), else in pieces of about 1 MiB.
class PathList {
public:
    PathList(OutputFormat format, bool nul, bool eachAtOnce)
        : m_json(format == OutputFormat::Json), m_nul(nul), m_eachAtOnce(eachAtOnce) {
        if (m_json) m_out = "[";
    }
    void Add(const std::string& path) {
        if (m_json) {
            m_out += m_first ? "\n  {" : ",\n  {";
            AppendJsonMember(m_out, "path", path);
            m_out += '}';
        } else {
            Record record(m_out, m_nul);
            record.Field(path);
            record.End();
        }
        m_first = false;
        if ((m_eachAtOnce && !m_json) || m_out.size() > (std::size_t{1} << 20)) Flush();
    }
    void Finish() {
        if (m_json) m_out += m_first ? "]\n" : "\n]\n";
        Flush();
    }

private:
    void Flush() {
        WriteOut(m_out);
        m_out.clear();
    }
    const bool m_json, m_nul, m_eachAtOnce;
    std::string m_out;
    bool m_first = true;
};

// The output of compare and similar: pairs as TSV lines, NUL-terminated
// fields or the objects of one JSON array. Records may be formatted on any
// thread (Record) and are written in order (Append).
class PairOutput {
public:
    PairOutput(OutputFormat format, bool nul);
    // Adds one pair to text: a TSV line (or NUL-terminated fields), or a
    // JSON object after a ",\n" when text already holds one.
    void Record(std::string& text, const std::string* source, const std::string& candidate, int rate) const;
    // Names formats the fields of names once, for records by their numbers:
    // the same bytes as Record with the names themselves. Records adds those
    // of a source's candidates (each with index and rate), made at once into
    // room reserved for all of them.
    void Names(const std::vector<std::string>& names);
    template <typename List>
    void Records(std::string& text, int source, const List& candidates) const;
    // Writes records made by Record.
    void Append(const std::string& records);
    void Pair(const std::string* source, const std::string& candidate, int rate);
    // Closes the output (the JSON array) and writes what is left.
    void Finish();

private:
    void Flush();

    OutputFormat m_format;
    bool m_nul;
    std::string m_buffer, m_record;
    // Per name: the TSV field (or raw with NUL), or the JSON members.
    std::vector<std::string> m_fields, m_sourceMembers, m_candidateMembers;
    bool m_first = true;
};

template <typename List>
void PairOutput::Records(std::string& text, int source, const List& candidates) const {
    if (candidates.empty()) return;
    const bool json = m_format == OutputFormat::Json;
    const std::string& from = json ? m_sourceMembers[static_cast<std::size_t>(source)] : m_fields[static_cast<std::size_t>(source)];
    const std::vector<std::string>& to = json ? m_candidateMembers : m_fields;
    // Per record at most: separators and framing (24 bytes), the rate (5 digits).
    std::size_t room = 0;
    for (const auto& c : candidates) room += from.size() + to[static_cast<std::size_t>(c.index)].size() + 29;
    const std::size_t start = text.size();
    bool first = start == 0;
    text.resize(start + room);
    char* p = text.data() + start;
    auto put = [&p](const char* data, std::size_t n) {
        std::memcpy(p, data, n);
        p += n;
    };
    const char separator = m_nul ? '\0' : '\t';
    for (const auto& c : candidates) {
        const std::string& name = to[static_cast<std::size_t>(c.index)];
        if (json) {
            if (!first) put(",\n", 2);
            put("  {", 3);
            put(from.data(), from.size());
            put(", ", 2);
            put(name.data(), name.size());
            put(", \"rate\": ", 10);
            p = std::to_chars(p, p + 16, c.rate).ptr;
            *p++ = '}';
        } else {
            put(from.data(), from.size());
            *p++ = separator;
            put(name.data(), name.size());
            *p++ = separator;
            p = std::to_chars(p, p + 16, c.rate).ptr;
            *p++ = m_nul ? '\0' : '\n';
        }
        first = false;
    }
    text.resize(static_cast<std::size_t>(p - text.data()));
}

}  // namespace tessara::cli
