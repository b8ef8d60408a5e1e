#file deep/bla_table.cpp
# A single step's rest ignores the reference's error.
s/node.alpha = two \* error \* Bound(kUp);/node.alpha = Bound(0);/
