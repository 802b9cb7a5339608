// Thirty forms of invented applicants, laid out as the form writes them, for
// the reader's documentation, its benchmark and trying it out. Among them one
// applicant sent twice, two answers that a spreadsheet would run as formulas,
// and a few questions left empty.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "form/fields.h"
#include "form/record.h"
#include "form/scrambler.h"

using SampleAnswers = std::array<std::string, FIELD_COUNT>;  // code page 850 bytes

// Alias, real name, age, sound card, player, tracker, format, made, per
// month, groups, BBS, voice number, country, where the form came from,
// something stupid, something smart.
inline const std::array<SampleAnswers, 30>& SampleForms() {
    // Built once, on the first call. The position of a string in its row is its field index, which
    // SampleFileBytes pairs with RECORD_SLOTS, so a string left out shifts the later answers and
    // leaves the last one empty without a compile error. Hedda Marr comes as Nyx and nyx, and Ines
    // Varga as Vargo and Ivy: the first pair matches by alias only when case is ignored, the
    // second only by real name. Zorro's "Pr\x82" "f\x8Are" is split because a hex escape takes
    // every hex digit after it, and the f would join \x82.
    static const std::array<SampleAnswers, 30> forms = {{
        {"Zorro", "Jean-Fran\x87ois L\x82ger", "23", "Kestrel Wave 32", "Moonbeam Player", "Lintel Tracker 3", "LTM",
         "120", "4", "Brassmoth, Quiet Anvil", "The Owl Nook", "+33.1.23.45.67.89", "France", "a friend",
         "Pr\x82" "f\x8Are \x85 100\xF8 o\x97 \x9C", "Music is math"},
        {"Nyx", "Hedda Marr", "19", "Tern AudioMax", "Drift Player", "Quarry Tracker", "QMOD", "45", "6", "Quiet Anvil",
         "Fogbank", "+47.22.10.20.30", "Norway", "the Fogbank BBS", "I hum in my sleep", "Less is more"},
        {"Pilot Pip", "Arno Vess", "16", "Osprey 16", "Moonbeam Player", "Lintel Tracker 3", "LTM", "12", "2", "",
         "", "", "Belgium", "a disk mag", "", "Practice daily"},
        {"Vargo", "Ines Varga", "27", "Kestrel Wave 32", "Drift Player", "Beacon Composer", "BMF", "300", "10",
         "Tin Lanterns", "Harbour Lights", "+36.1.555.0101", "Hungary", "a party", "Cats are liquid", "Mix in mono"},
        {"Kallisto", "Mirja Ostel", "21", "Tern AudioMax", "Moonbeam Player", "Quarry Tracker", "QMOD", "80", "5",
         "Fjordwave", "Polar Night", "+358.9.123.456", "Finland", "the Fogbank BBS", "Snow is loud", "Sampling is art"},
        {"Dr Fuzz", "Oskar Brenn", "31", "Kestrel Wave 16", "Drift Player", "Lintel Tracker 3", "LTM", "512", "12",
         "Brassmoth", "The Owl Nook", "+49.30.1234567", "Germany", "a friend", "My cat composes", "Loops loop"},
        {"Prank", "=cmd|' /C calc'!A0", "99", "@SUM(1+1)", "-2+3", "+1", "=1+1", "0", "0", "@group", "", "-1",
         "Nowhere", "a spam list", "=HYPERLINK(1)", "@ME"},
        {"Sable", "Tilda Orm", "24", "Osprey 16", "Moonbeam Player", "Beacon Composer", "BMF", "64", "3",
         "Tin Lanterns", "Harbour Lights", "+46.8.765.4321", "Sweden", "a party", "Fika first", "Swing the hats"},
        {"Quartz", "Piet Lomme", "18", "Tern AudioMax", "Drift Player", "Quarry Tracker", "QMOD", "30", "4", "",
         "Fogbank", "+31.20.555.0199", "Netherlands", "a disk mag", "Bikes have moods", "Tune your kicks"},
        {"Mako", "Rafa Ond", "22", "Kestrel Wave 32", "Moonbeam Player", "Lintel Tracker 3", "LTM", "150", "8",
         "Quiet Anvil", "Sol y Sombra", "+34.91.555.0123", "Spain", "the Fogbank BBS", "Siesta is code",
         "Reverb sparingly"},
        {"Lumen", "Ada Kerr", "20", "Osprey 16", "Drift Player", "Beacon Composer", "BMF", "40", "2", "Fjordwave",
         "Polar Night", "+47.55.11.22.33", "Norway", "a friend", "Fjords echo", "Write every day"},
        {"Grit", "Tomas Vell", "29", "Kestrel Wave 16", "Moonbeam Player", "Quarry Tracker", "QMOD", "210", "6",
         "Brassmoth", "The Owl Nook", "+48.22.555.0144", "Poland", "a party", "Pierogi power", "Bass carries"},
        {"Orbit", "Lene Sav", "17", "Tern AudioMax", "Drift Player", "Lintel Tracker 3", "LTM", "25", "3", "",
         "", "", "Denmark", "a disk mag", "", ""},
        {"Ferro", "Marc Dulac", "33", "Kestrel Wave 32", "Moonbeam Player", "Beacon Composer", "BMF", "400", "15",
         "Tin Lanterns", "Harbour Lights", "+33.4.56.78.90.12", "France", "a friend", "J'ai faim", "Less effects"},
        {"nyx", "Hedda Marr", "19", "Tern AudioMax", "Drift Player", "Quarry Tracker", "QMOD", "46", "6",
         "Quiet Anvil", "Fogbank", "+47.22.10.20.30", "Norway", "the Fogbank BBS", "I hum twice", "Less is more"},
        {"Ripple", "Juno Hask", "25", "Osprey 16", "Moonbeam Player", "Lintel Tracker 3", "LTM", "90", "5",
         "Fjordwave", "Polar Night", "+358.2.765.432", "Finland", "a party", "Saunas are studios", "Layer slowly"},
        {"Tiko", "Beno Stra", "15", "Tern AudioMax", "Drift Player", "Quarry Tracker", "QMOD", "8", "1", "", "", "",
         "Austria", "a friend", "Yodel mode", "Start small"},
        {"Velvet", "Cora Lind", "28", "Kestrel Wave 32", "Moonbeam Player", "Beacon Composer", "BMF", "260", "9",
         "Brassmoth, Tin Lanterns", "The Owl Nook", "+46.31.555.0177", "Sweden", "the Fogbank BBS",
         "Moose on the loose", "Chords first"},
        {"Boulder", "Gus Renn", "35", "Kestrel Wave 16", "Drift Player", "Lintel Tracker 3", "LTM", "700", "20",
         "Quiet Anvil", "Harbour Lights", "+41.44.555.0166", "Switzerland", "a disk mag", "Cheese has holes",
         "Mind the gain"},
        {"Echo", "Sanna Vir", "21", "Osprey 16", "Moonbeam Player", "Quarry Tracker", "QMOD", "55", "4", "Fjordwave",
         "Polar Night", "+358.3.123.789", "Finland", "a friend", "Echo echo", "Silence counts"},
        {"Hex", "Ivo Danek", "26", "Tern AudioMax", "Drift Player", "Beacon Composer", "BMF", "130", "7",
         "Tin Lanterns", "Fogbank", "+420.2.555.0188", "Czechia", "a party", "Dumplings rule", "Steal like a pro"},
        {"Ivy", "Ines Varga", "27", "Kestrel Wave 32", "Drift Player", "Beacon Composer", "BMF", "301", "10",
         "Tin Lanterns", "Harbour Lights", "+36.1.555.0101", "Hungary", "a party", "Second try", "Mix in mono"},
        {"Jolt", "Kai Mers", "19", "Osprey 16", "Moonbeam Player", "Lintel Tracker 3", "LTM", "33", "3", "",
         "The Owl Nook", "+49.40.555.0133", "Germany", "a disk mag", "Sauerkraut beats", "Keep it tight"},
        {"Kestrel", "Noor Albe", "30", "Kestrel Wave 32", "Drift Player", "Quarry Tracker", "QMOD", "180", "6",
         "Brassmoth", "Sol y Sombra", "+34.93.555.0155", "Spain", "a friend", "Paella at 3 am", "Rests are notes"},
        {"Loam", "Eira Bly", "23", "Tern AudioMax", "Moonbeam Player", "Beacon Composer", "BMF", "72", "4",
         "Fjordwave", "Polar Night", "+47.73.44.55.66", "Norway", "the Fogbank BBS", "Trolls are real",
         "Less reverb"},
        {"Mistral", "Luc Abeau", "34", "Kestrel Wave 16", "Drift Player", "Lintel Tracker 3", "LTM", "450", "11",
         "Quiet Anvil", "The Owl Nook", "+33.5.55.01.22.33", "France", "a party", "Le vent souffle", "Write, rest"},
        {"Nimbus", "Olle Rask", "18", "Osprey 16", "Moonbeam Player", "Quarry Tracker", "QMOD", "20", "2", "", "",
         "", "Sweden", "a disk mag", "Clouds are wet", ""},
        {"Opal", "Vera Tomm", "22", "Tern AudioMax", "Drift Player", "Beacon Composer", "BMF", "95", "5",
         "Tin Lanterns", "Harbour Lights", "+43.1.555.0111", "Austria", "a friend", "Waltz in 4/4", "Tempo first"},
        {"Pulse", "Rik Haan", "27", "Kestrel Wave 32", "Moonbeam Player", "Lintel Tracker 3", "LTM", "240", "8",
         "Brassmoth", "Fogbank", "+31.10.555.0122", "Netherlands", "the Fogbank BBS", "Clogs are shoes",
         "Kick and bass"},
        {"Quill", "Sela Fenn", "20", "Osprey 16", "Drift Player", "Quarry Tracker", "QMOD", "60", "4", "Fjordwave",
         "Polar Night", "+358.9.555.0100", "Finland", "a party", "Ink is music", "Listen back"},
    }};
    // The array is static, so the reference outlives the call and a caller can loop over the rows
    // without copying them.
    return forms;
}

// The file the form names after an alias: its first eight non-blank characters.
inline std::string SampleFileName(const std::string& alias) {
    std::string name;
    for (const char c : alias) {
        // Spaces are dropped before the count, so they use up none of the eight places: "Pilot
        // Pip" gives PilotPip and "Dr Fuzz" gives DrFuzz. Letter case is kept, so Nyx and nyx give
        // two different names.
        if (c != ' ' && name.size() < 8) name += c;
    }
    // The extension comes on top of the eight characters, for twelve at most. An alias that is
    // empty or all spaces gives just ".frm".
    return name + ".frm";
}

// The bytes the form writes for these answers: header text, alias,
// separator and the scrambled record.
inline std::vector<std::uint8_t> SampleFileBytes(const SampleAnswers& answers) {
    // The braces zero the whole record, so the bytes an answer does not fill are zeros and the
    // same answers give the same record each time.
    AnswerRecord record{};
    for (std::size_t k = 0; k < FIELD_COUNT; ++k) {
        // One byte of each slot is held back, so a zero follows even the longest answer. A slot of
        // 21 bytes would take 20 characters of a 25-character answer and drop the rest silently.
        // The slot size must be at least 1, since 0 - 1 as a size_t is a huge count that would let
        // the whole answer through.
        const std::size_t size = std::min<std::size_t>(answers[k].size(), RECORD_SLOTS[k].size - 1);
        // An empty answer copies nothing and leaves its slot all zeros.
        std::copy_n(answers[k].begin(), size, record.begin() + RECORD_SLOTS[k].offset);
    }
    // This works in place over the whole record, padding included, so it must come after the last
    // slot is filled and before the record is appended below. The length is passed as 16 bits,
    // which holds only while the record is at most 65535 bytes.
    ScrambleBytes(record.data(), static_cast<std::uint16_t>(record.size()), SCRAMBLE_START);
    std::vector<std::uint8_t> bytes;
    // Sets aside room only; the size stays 0, so the appends below start at the first byte.
    bytes.reserve(FORM_FILE_MAX_SIZE);
    // The bound is the size of the text, not the extent of FORM_HEADER, so whatever that may hold
    // past its text stays out of the file.
    for (std::size_t i = 0; i < FORM_HEADER_TEXT_SIZE; ++i) bytes.push_back(static_cast<std::uint8_t>(FORM_HEADER[i]));
    // The alias is stored twice: here unscrambled and at full length, and in the record's first
    // slot, where it may be cut. The cast keeps code page bytes intact where char is signed: \x82
    // is -126 there and becomes 130 again.
    for (const char c : answers[0]) bytes.push_back(static_cast<std::uint8_t>(c));
    // The alias has no length field or padding, so the place of the separator moves with it: 3
    // bytes after the header text for Nyx, 8 for Kallisto.
    bytes.insert(bytes.end(), FORM_SEPARATOR.begin(), FORM_SEPARATOR.end());
    // The record goes in at its full fixed size however short the answers are, so two files differ
    // in length only by the length of their aliases.
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}
