#pragma once
// The ring of 44 points, radius 8 around the ball's centre, that the ball
// tests against the wall mask, each with its direction on the 2048-step
// circle (0 points to +x, 512 to +y), and the order in which they are tested.
#include <array>
#include <cstdint>

namespace lumen {

struct Probe {
  std::int8_t dx;
  std::int8_t dy;
  std::uint16_t angle;
};

inline constexpr std::array<Probe, 44> probes{{
    {8, 0, 0},       {8, 1, 41},      {8, 2, 80},      {7, 3, 132},     {7, 4, 169},     {6, 5, 226},
    {5, 6, 286},     {4, 7, 343},     {3, 7, 380},     {2, 8, 432},     {1, 8, 471},     {0, 8, 512},
    {-1, 8, 553},    {-2, 8, 592},    {-3, 7, 644},    {-4, 7, 681},    {-5, 6, 738},    {-6, 5, 798},
    {-7, 4, 855},    {-7, 3, 892},    {-8, 2, 944},    {-8, 1, 983},    {-8, 0, 1024},   {-8, -1, 1065},
    {-8, -2, 1104},  {-7, -3, 1156},  {-7, -4, 1193},  {-6, -5, 1250},  {-5, -6, 1310},  {-4, -7, 1367},
    {-3, -7, 1404},  {-2, -8, 1456},  {-1, -8, 1495},  {0, -8, 1536},   {1, -8, 1577},   {2, -8, 1616},
    {3, -7, 1668},   {4, -7, 1705},   {5, -6, 1762},   {6, -5, 1822},   {7, -4, 1879},   {7, -3, 1916},
    {8, -2, 1968},   {8, -1, 2007},
}};

inline constexpr std::array<std::uint8_t, 44> probeOrder{35, 34, 33, 32, 31, 37, 36, 30, 29, 38, 28, 39, 27, 40, 26,
                                                         41, 25, 42, 24, 43, 23, 0,  22, 1,  21, 2,  20, 3,  19, 4,
                                                         18, 5,  17, 6,  16, 7,  8,  14, 15, 9,  10, 11, 12, 13};

}  // namespace lumen
