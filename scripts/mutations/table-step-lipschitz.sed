#file deep/bla_table.cpp
# A single step's Lipschitz bound ignores the reference's error.
s/node.lipschitz = (a + two \* error) \* Bound(kUp);/node.lipschitz = a * Bound(kUp);/
