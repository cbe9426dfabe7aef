// What the current search is doing, shared by the search, the clocks and input polling.
#pragma once

constexpr int SEARCH_THINKING = 0x01;
constexpr int SEARCH_FINDING_PONDER_MOVE = 0x02;
constexpr int SEARCH_PONDERING = 0x04;
constexpr int SEARCH_ABORTED = 0x08;
constexpr int SEARCH_PREDICTION_MISSED = 0x10;
constexpr int SEARCH_INPUT_DEFERRED = 0x20;
constexpr int SEARCH_COMPLETED = 0x40;

extern int search_state;
extern int search_aborted;
