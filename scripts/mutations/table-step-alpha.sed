#file deep/bla_table.cpp
# A single step's rest ignores the reference's error.
s/node.alpha = tableUp(two \* error);/node.alpha = Bound(0);/
