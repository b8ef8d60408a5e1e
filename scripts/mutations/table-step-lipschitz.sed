#file deep/bla_table.cpp
# A single step's Lipschitz bound ignores the reference's error.
s/node.lipschitz = tableUp(a + two \* error);/node.lipschitz = a;/
