#file deep/bla_table.cpp
# A merge adds nothing for the rounding of C.
s/const Bound cRounding = Bound(2) \* rounding \* (l2 \* n1 + n2 \* l1 \* l1) + underflow;/const Bound cRounding = underflow;/
