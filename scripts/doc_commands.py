"""The command examples of the project's Markdown documents.

A command block is a fenced block without a language. Its lines are either
commands as a reader types them (a block without prompts) or a transcript:
"$ COMMAND" lines, each followed by the output the document shows for it.

    python3 scripts/doc_commands.py FILE HEADING [TEXT]

prints the command lines of the first command block below the heading that
begins with HEADING ("## Installing") that holds TEXT (any block when not
given), one a line, without the comments after
a "  #", so that a script can run them as written.
"""
import re
import sys

FENCE = re.compile(r"^```(\w*)\n(.*?)^```", re.S | re.M)


def sections(text):
    """(heading, body) pairs: the text below each heading up to the next
    heading of any level; headings inside fenced blocks do not count."""
    result = []
    heading, start = "", 0
    inside = False
    offset = 0
    for line in text.splitlines(keepends=True):
        if line.startswith("```"):
            inside = not inside
        elif not inside and line.startswith("#"):
            result.append((heading, text[start:offset]))
            heading, start = line.rstrip("\n"), offset + len(line)
        offset += len(line)
    result.append((heading, text[start:]))
    return result


def command_blocks(text):
    """The bodies of the fenced blocks without a language, in order."""
    return [body for language, body in FENCE.findall(text) if not language]


def plain_commands(block):
    """The commands of a block without prompts; a trailing "  # comment" and
    blank lines are dropped, and a line that ends in a backslash or inside a
    quoted text continues on the next."""
    commands, pending = [], ""
    for line in block.splitlines():
        if not pending:
            line = re.sub(r"\s{2,}#.*$", "", line)
        pending += line.rstrip() + "\n"
        if pending.rstrip().endswith("\\") or pending.count("'") % 2:
            continue
        if pending.strip():
            commands.append(pending.strip())
        pending = ""
    return commands


def transcript(block):
    """The (command, shown output lines) pairs of a block of "$ " lines."""
    pairs = []
    for line in block.splitlines():
        if line.startswith("$ "):
            pairs.append((line[2:], []))
        elif pairs:
            pairs[-1][1].append(line)
    return pairs


def block_under(path, heading, containing=""):
    for title, body in sections(open(path, encoding="utf-8").read()):
        if title.startswith(heading):
            for block in command_blocks(body):
                if containing in block:
                    return block
    sys.exit(f"{path}: no command block holding '{containing}' below a heading '{heading}'")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    print("\n".join(plain_commands(block_under(*sys.argv[1:]))))
