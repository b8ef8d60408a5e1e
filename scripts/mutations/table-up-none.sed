#file deep/bla_table.cpp
# The tables' bounds round to nearest, unmargined.
s/^constexpr double kUp = 1 + 0x1p-40;/constexpr double kUp = 1;/
