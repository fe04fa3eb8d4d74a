#include "line/CommandTable.h"

#include <array>

namespace {

constexpr std::int16_t Any = AnyAnswerCode;

// Sorted by command; several rows per command are allowed.
constexpr std::array<TCommandRow, 72> CommandRows{{
    {0, Any},  {1, 2},   {1, 4},    {1, 12},   {1, 14},   {2, Any},  {3, Any},  {4, 3},
    {5, 6},    {6, Any}, {7, 8},    {8, Any},  {9, 6},    {10, Any}, {11, 8},   {12, 3},
    {13, 0},   {14, 3},  {15, 16},  {16, Any}, {17, 18},  {17, Any}, {18, Any}, {19, 20},
    {20, Any}, {21, 22}, {22, Any}, {23, 24},  {24, Any}, {25, 26},  {26, Any}, {27, 28},
    {28, Any}, {29, 30}, {30, Any}, {31, 32},  {32, Any}, {33, 34},  {34, Any}, {35, 36},
    {36, Any}, {37, 38}, {38, Any}, {39, 40},  {40, Any}, {41, 42},  {42, Any}, {43, 44},
    {44, Any}, {45, 46}, {46, Any}, {47, 48},  {48, Any}, {49, 50},  {50, Any}, {51, 52},
    {52, Any}, {53, 54}, {54, Any}, {55, 54},  {56, Any}, {57, 58},  {58, Any}, {59, Any},
    {60, Any}, {61, 62}, {62, Any}, {63, 62},  {65, 66},  {66, Any}, {67, 68},  {68, Any},
}};

} // namespace

namespace CommandTable {

std::span<const TCommandRow> Rows() {
    return CommandRows;
}

bool IsAnswerAllowed(std::uint8_t command, std::uint8_t answerCode) {
    if (answerCode == LC_ERROR_REPLY) {
        return true;
    }
    bool hasRows = false;
    for (const TCommandRow& row : CommandRows) {
        if (row.Command != command) {
            continue;
        }
        hasRows = true;
        if (row.Answer == AnyAnswerCode || row.Answer == answerCode) {
            return true;
        }
    }
    return !hasRows;
}

bool IsEventAnswer(std::uint8_t answerCode) {
    return answerCode == LC_EVENT || answerCode == LC_EVENT_12 || answerCode == LC_EVENT_INITIATIVE;
}

} // namespace CommandTable
