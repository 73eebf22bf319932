// SPDX-License-Identifier: MIT
#include "cli/Output.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/StringUtil.h"

namespace tessara::cli {
namespace {

// Turns names and pairs into TSV, NUL-separated or JSON bytes and puts them on stdout through
// checked writes. The escaping helpers append to a string the caller owns, and PairOutput gathers
// finished records in a buffer that it hands to WriteOut. Record places the JSON separators inside
// one text and Append those between texts, so Finish has to come last to close the array. Names
// must run before the Records template, which looks up the strings it formats. A failed write
// never returns to the caller: the process ends here.
[[noreturn]] void WriteFailed(int error) {
    // The reader has gone: nothing is lost, so no message.
    if (error == EPIPE) std::_Exit(128 + SIGPIPE);
    std::fprintf(stderr, "tessara-cli: cannot write the output: %s\n", std::strerror(error));
    std::_Exit(1);
}

}  // namespace

// fwrite may only fill stdio's buffer, so a return from here does not prove that the bytes have
// left the process; CloseOut catches what fails later.
void WriteOut(const char* data, std::size_t size) {
    if (size == 0) return;
    if (std::fwrite(data, 1, size, stdout) != size) WriteFailed(errno);
}

void CloseOut() {
    // ferror also catches an error that an earlier write left on the stream, even when this flush
    // has nothing to do.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) WriteFailed(errno);
    if (std::fclose(stdout) != 0) WriteFailed(errno);
}

void AppendTsvField(std::string& out, const std::string& text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and go
        // through the switch for nothing.
        if (static_cast<unsigned char>(c) > '\r' && c != '\\') continue;
        const char* escape;
        switch (c) {
        case '\\': escape = "\\\\"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        // Continues the for loop without moving start, so bytes such as NUL or vertical tab stay
        // in the pending run and are copied unchanged.
        default: continue;
        }
        // Copies the pending run, then the escape. For "a", tab, "b" this appends "a" at i = 1,
        // start becomes 2, and the append after the loop adds "b".
        out.append(text, start, i - start);
        out += escape;
        start = i + 1;
    }
    out.append(text, start, std::string::npos);
}

bool AppendJsonString(std::string& out, const std::string& text) {
    bool valid = true;
    out += '"';
    std::size_t start = 0;  // of the bytes not yet appended, all kept as they are
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A length of 0 means that no valid sequence starts here, and the byte falls through
            // to be replaced.
            if (const std::size_t n = Utf8Length(text, i)) {
                i += n;
                continue;
            }
        }
        out.append(text, start, i - start);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                // One U+FFFD stands for one bad byte, and the scan resumes at the very next byte,
                // so a valid sequence right after it is kept.
                out += "\xEF\xBF\xBD";
                valid = false;
            }
        }
        start = ++i;
    }
    out.append(text, start, std::string::npos);
    out += '"';
    return valid;
}

std::string JsonString(const std::string& text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Going through unsigned char keeps a byte like 0xFF at 255; sign extension would spill ones
    // over the neighbouring bytes in v.
    const auto at = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // "Man" is 0x4D616E, cut into 19, 22, 5 and 46, hence "TWFu".
        const unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
    }
    // One byte left fills two digits ("M" gives "TQ=="), two bytes fill three ("Ma" gives "TWE=");
    // the low bits missing are zero.
    if (i + 1 == bytes.size()) {
        const unsigned v = at(i) << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = at(i) << 16 | at(i + 1) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// name is written unescaped, so it must need no escaping in JSON. A text of the single byte 0xFF
// gets U+FFFD as its value and "/w==" in the _base64 member.
void AppendJsonMember(std::string& out, const char* name, const std::string& text) {
    out += '"';
    out += name;
    out += "\": ";
    if (AppendJsonString(out, text)) return;
    out += ", \"";
    out += name;
    out += "_base64\": \"";
    out += Base64(text);
    out += '"';
}

std::string JsonMember(const char* name, const std::string& text) {
    std::string out;
    AppendJsonMember(out, name, text);
    return out;
}

PairOutput::PairOutput(OutputFormat format, bool nul) : m_format(format), m_nul(nul) {
    m_buffer.reserve(1 << 20);
    if (m_format == OutputFormat::Json) m_buffer += "[";
}

// Changes nothing but text, so threads may call it at the same time, each with its own text.
void PairOutput::Record(std::string& text, const std::string* source, const std::string& candidate, int rate) const {
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, rate).ptr;
    if (m_format == OutputFormat::Tsv) {
        // The cli:: is needed: inside PairOutput, plain Record means this member function.
        cli::Record record(text, m_nul);
        if (source) record.Field(*source);
        record.Field(candidate);
        record.Field(std::string(number, end));
        record.End();
    } else {
        if (!text.empty()) text += ",\n";
        text += "  {";
        if (source) {
            AppendJsonMember(text, "source", *source);
            text += ", ";
        }
        AppendJsonMember(text, "candidate", candidate);
        text += ", \"rate\": ";
        text.append(number, end);
        text += "}";
    }
}

void PairOutput::Names(const std::vector<std::string>& names) {
    // Sized for every format, but the strings stay empty under JSON, where the two member lists
    // are used instead.
    m_fields.assign(names.size(), {});
    m_sourceMembers.assign(m_format == OutputFormat::Json ? names.size() : 0, {});
    m_candidateMembers.assign(m_sourceMembers.size(), {});
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (m_format == OutputFormat::Json) {
            AppendJsonMember(m_sourceMembers[k], "source", names[k]);
            AppendJsonMember(m_candidateMembers[k], "candidate", names[k]);
        } else if (m_nul) {
            m_fields[k] = names[k];
        } else {
            AppendTsvField(m_fields[k], names[k]);
        }
    }
}

void PairOutput::Append(const std::string& records) {
    if (records.empty()) return;
    if (m_format == OutputFormat::Json) m_buffer += m_first ? "\n" : ",\n";
    m_first = false;
    // A long text goes out as it is, rather than through the buffer.
    if (records.size() >= (1u << 16)) {
        // The separator just added and the earlier records are still in the buffer and must go out
        // before this text.
        Flush();
        WriteOut(records);
        return;
    }
    m_buffer += records;
    if (m_buffer.size() > (1u << 20)) Flush();
}

void PairOutput::Pair(const std::string* source, const std::string& candidate, int rate) {
    m_record.clear();
    Record(m_record, source, candidate, rate);
    Append(m_record);
}

void PairOutput::Finish() {
    // Without any record the output is "[]"; otherwise the bracket gets its own line after the
    // last object.
    if (m_format == OutputFormat::Json) m_buffer += m_first ? "]\n" : "\n]\n";
    Flush();
}

void PairOutput::Flush() {
    WriteOut(m_buffer);
    m_buffer.clear();
}

}  // namespace tessara::cli
