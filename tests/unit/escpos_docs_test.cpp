/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "languages/escpos/interpreter.h"
#include "reader/reader.h"

/* docs/receipts.md's command table, held to the receipt printer's own
 * tables row by row, so that neither can change without the other. */
namespace {

// Compares two maps that share one key format, the command's printed name: one built from the
// interpreter's own tables, the other parsed from the Markdown table in receipts.md. Both sides
// reduce a command to the same three strings, so the comparison is plain text equality and a
// change of wording on either side fails. The test looks up the code's rows in the document first,
// then the document's names in the code.
struct listed {
    std::string parameters, effect, meaning;
};

/* The names the table gives the codes below '!' that the printer has. */
std::string shown(uint8_t code)
{
    static const std::map<uint8_t, const char *> names = {
        {0x04, "EOT"}, {0x05, "ENQ"}, {0x09, "HT"},  {0x0a, "LF"}, {0x0c, "FF"},
        {0x0d, "CR"},  {0x14, "DC4"}, {0x18, "CAN"}, {0x20, "SP"},
    };
    auto found = names.find(code);
    if (found != names.end())
        return found->second;
    // Space and DEL fall outside this range: 0x20 is named in the map, and 0x7F comes out as
    // "0x7F".
    if (code > 0x20 && code < 0x7f)
        return std::string(1, static_cast<char>(code));
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", code);
    return hex;
}

// The strings built here must match the document's cells letter for letter, the dash for no
// parameters included.
listed as_listed(const reader::row &row)
{
    listed l;
    switch (row.form) {
    case reader::LIST:
        l.parameters = "up to a NUL, at most " + std::to_string(row.count);
        break;
    case reader::COUNTED:
        l.parameters = "pL pH, then that many";
        break;
    default:
        // A fixed form: a count of 2 is listed as "2".
        l.parameters = row.count == 0 ? "—" : std::to_string(row.count);
        break;
    }
    l.effect = row.renders == ESCPOS_DRAWN   ? "drawn"
               : row.renders == ESCPOS_QUIET ? "consumed"
                                             : "counted";
    l.meaning = row.meaning;
    return l;
}

std::map<std::string, listed> code_table(void)
{
    const reader::language &commands = escpos_commands();
    std::map<std::string, listed> rows;
    auto add = [&rows](const std::string &name, const reader::row &row) {
        // emplace keeps the first row of a name and reports the second, so a duplicate fails here
        // rather than replacing a row.
        EXPECT_TRUE(rows.emplace(name, as_listed(row)).second) << name << " twice in the code";
    };
    for (size_t i = 0; i < commands.prefix_count; i++) {
        const reader::prefix &p = commands.prefixes[i];
        for (size_t r = 0; r < p.commands.size; r++)
            add(std::string(p.name) + " " + shown(p.commands.rows[r].code), p.commands.rows[r]);
        // The "(" sets these names apart from the prefix's plain commands, so the same code in
        // both tables gives two keys.
        for (size_t r = 0; r < p.counted.size; r++)
            add(std::string(p.name) + " ( " + shown(p.counted.rows[r].code), p.counted.rows[r]);
    }
    for (size_t r = 0; r < commands.controls.size; r++)
        add(shown(commands.controls.rows[r].code), commands.controls.rows[r]);
    return rows;
}

std::string trimmed(const std::string &text)
{
    // Text that is empty or all spaces has no first position, and is answered before substr could
    // be given npos.
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

/* The rows of the table under "| command | parameters | effect | meaning |". */
std::map<std::string, listed> docs_table(void)
{
    std::ifstream file(ESCPRINT_DOCS_DIR "/receipts.md");
    EXPECT_TRUE(file.good()) << "cannot read " ESCPRINT_DOCS_DIR "/receipts.md";
    std::map<std::string, listed> rows;
    std::string line;
    // The heading must match exactly; without it the loop reads to the end of the file and the map
    // stays empty.
    while (std::getline(file, line) && line != "| command | parameters | effect | meaning |") {
    }
    std::getline(file, line); /* |---|---| */
    while (std::getline(file, line) && line.size() > 1 && line[0] == '|') {
        std::vector<std::string> cells;
        // Dropping the outer bars keeps the split to the cells: "| a | b | c | d |" gives four.
        std::stringstream cut(line.substr(1, line.size() - 2));
        for (std::string cell; std::getline(cut, cell, '|');)
            cells.push_back(trimmed(cell));
        EXPECT_EQ(cells.size(), 4u) << line;
        if (cells.size() != 4)
            continue;
        std::string name = cells[0];
        // Backquotes are only the document's markup; the code's names have none.
        if (name.size() > 2 && name.front() == '`' && name.back() == '`')
            name = name.substr(1, name.size() - 2);
        EXPECT_TRUE(rows.emplace(name, listed{cells[1], cells[2], cells[3]}).second)
            << name << " twice in docs/receipts.md";
    }
    return rows;
}

TEST(EscposDocs, TheCommandTableIsTheCodes)
{
    std::map<std::string, listed> code = code_table(), docs = docs_table();
    // Stops the test if the code's tables come out nearly empty, when the loop below would have
    // little to check.
    ASSERT_GT(code.size(), 50u);
    for (const auto &[name, row] : code) {
        auto found = docs.find(name);
        if (found == docs.end()) {
            ADD_FAILURE() << name << " is in the code's tables, not in docs/receipts.md";
            continue;
        }
        EXPECT_EQ(found->second.parameters, row.parameters) << name << "'s parameters";
        EXPECT_EQ(found->second.effect, row.effect) << name << "'s effect";
        EXPECT_EQ(found->second.meaning, row.meaning) << name << "'s meaning";
    }
    // The other direction: a documented command that the code lacks.
    for (const auto &entry : docs)
        EXPECT_TRUE(code.count(entry.first) == 1)
            << entry.first << " is in docs/receipts.md, not in the code's tables";
}

} // namespace
