#!/usr/bin/python3
"""Reads `swaymsg -t get_tree -r` on stdin and prints each window as "NAME<TAB>FOCUSED"."""

import json
import sys


def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        print(f"{node.get('name') or ''}\t{'true' if node.get('focused') else 'false'}")
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)


walk(json.load(sys.stdin))
