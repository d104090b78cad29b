# The terminal-and-editor half of the held-out pictures: real xterm and vim
# windows with dark palettes and syntax colours, on an X server of their own.
# Each entry writes the files it shows into a work folder, starts the program
# with a unique title, and says what words the window shows when it is done.

import os
import shlex
import subprocess
import textwrap

GARDEN_FILES = ["README.md", "notes.txt", "plants", "seeds", "tools", "water.sh", "harvest.csv", "photos",
                "backup.tar.gz", "latest", "planting-plan.pdf", "compost.log"]

CONFIG_YAML = textwrap.dedent("""\
    # Settings for the garden watering service
    # Times are in the local time zone
    service:
      name: garden-water
      enabled: true
      start: 06:30
      duration: 15
    # Which beds get water and how much
    beds:
      tomatoes: 4
      herbs: 2
      lettuce: 3
    # Leave empty to disable mail
    notify: marta@example.org
    retries: 5
    """)

PYTHON_CODE = textwrap.dedent("""\
    import json
    from pathlib import Path


    # Read the harvest log and sum the weight per plant
    def total_weight(path):
        totals = {}
        for line in Path(path).read_text().splitlines():
            plant, grams = line.split(",")
            totals[plant] = totals.get(plant, 0) + int(grams)
        return totals


    if __name__ == "__main__":
        print(json.dumps(total_weight("harvest.csv"), indent=2))
    """)

SHELL_CODE = textwrap.dedent("""\
    #!/bin/sh
    # Water the beds for a few minutes each morning
    set -eu
    MINUTES=${1:-15}
    for bed in tomatoes herbs lettuce; do
        echo "watering $bed for $MINUTES minutes"
        valve open "$bed" && sleep "$MINUTES" && valve close "$bed"
    done
    """)

# Dark palettes: background, foreground, and the sixteen colours.
PALETTES = {
    "charcoal": ("#1c1c1c", "#d0d0d0", ["#2e2e2e", "#e06c75", "#98c379", "#e5c07b", "#61afef", "#c678dd",
                                        "#56b6c2", "#c8c8c8", "#5c6370", "#ff7a85", "#a9dc8a", "#f0d08c",
                                        "#7cc0ff", "#d88fec", "#6fd0dc", "#ffffff"]),
    "solarized": ("#002b36", "#93a1a1", ["#073642", "#dc322f", "#859900", "#b58900", "#268bd2", "#d33682",
                                         "#2aa198", "#eee8d5", "#586e75", "#cb4b16", "#93a1a1", "#839496",
                                         "#6c71c4", "#6c71c4", "#93a1a1", "#fdf6e3"]),
    "tango": ("#2e3436", "#eeeeec", ["#2e3436", "#cc0000", "#4e9a06", "#c4a000", "#3465a4", "#75507b",
                                     "#06989a", "#d3d7cf", "#555753", "#ef2929", "#8ae234", "#fce94f",
                                     "#729fcf", "#ad7fa8", "#34e2e2", "#eeeeec"]),
}


def xterm_args(palette, font, points, cols, rows, title):
    background, foreground, colours = PALETTES[palette]
    args = ["xterm", "-T", title, "-geometry", f"{cols}x{rows}+0+0", "-fa", font, "-fs", str(points),
            "-bg", background, "-fg", foreground, "-cr", foreground, "-tn", "xterm-256color", "+sb", "-b", "6",
            "-xrm", "XTerm*cursorBlink: false", "-xrm", "XTerm*bellIsUrgent: false"]
    for i, colour in enumerate(colours):
        args += ["-xrm", f"XTerm*color{i}: {colour}"]
    return args


def prompt_script(user_host, path, commands, done):
    # Bash prints the prompt as an interactive shell would, colours and all,
    # then runs each command for real.
    lines = ["export LC_ALL=C.UTF-8 TZ=UTC", "cd " + shlex.quote(path.replace("~", os.environ["FAKEHOME"], 1))]
    ps = f"\\e[1;32m{user_host}\\e[0m:\\e[1;34m{path}\\e[0m$ "
    for command in commands:
        lines.append(f"printf '{ps}%s\\n' {shlex.quote(command)}")
        lines.append(command)
    lines.append(f"printf '{ps}'")
    lines.append(f"touch {shlex.quote(done)}")
    lines.append("sleep 600")
    return "\n".join(lines)


def prepare_home(home):
    garden = os.path.join(home, "projects", "garden")
    os.makedirs(garden, exist_ok=True)
    for name in GARDEN_FILES:
        full = os.path.join(garden, name)
        if name in ("plants", "seeds", "tools", "photos"):
            os.makedirs(full, exist_ok=True)
        elif name == "latest":
            if not os.path.lexists(full):
                os.symlink("photos", full)
        else:
            with open(full, "w") as f:
                f.write("x" * (len(name) * 37))
    os.chmod(os.path.join(garden, "water.sh"), 0o755)
    with open(os.path.join(garden, "config.yaml"), "w") as f:
        f.write(CONFIG_YAML + "\n")  # the cursor rests on an empty last line
    with open(os.path.join(garden, "harvest.py"), "w") as f:
        f.write(PYTHON_CODE + "\n")
    with open(os.path.join(garden, "water-beds.sh"), "w") as f:
        f.write(SHELL_CODE + "\n")
    with open(os.path.join(garden, "harvest.csv"), "w") as f:
        f.write("tomatoes,420\nherbs,35\nlettuce,180\ntomatoes,515\nbeans,260\n")
    subprocess.run(["touch", "-h", "-d", "2026-03-14 09:26", *[os.path.join(garden, n) for n in os.listdir(garden)]],
                   check=True)
    return garden


def entries(home, work):
    garden = prepare_home(home)
    visible_names = sorted(GARDEN_FILES + ["config.yaml", "harvest.py", "water-beds.sh"])
    out = []

    def term(name, ground, palette, font, points, cols, rows, user_host, path, commands, truth, crop=None):
        done = os.path.join(work, name + ".done")
        script = os.path.join(work, name + ".sh")
        with open(script, "w") as f:
            f.write(prompt_script(user_host, path, commands, done))
        prompt_words = [f"{user_host}:{path}$ {c}" for c in commands] + [f"{user_host}:{path}$"]
        out.append(dict(name=name, ground=ground, title="heldout-" + name, done=done,
                        args=xterm_args(palette, font, points, cols, rows, "heldout-" + name)
                        + ["-e", "bash", "--noprofile", "--norc", script],
                        crop=crop, truth=prompt_words + truth))

    ls_truth = [" ".join(visible_names)]
    term("xterm-ls-charcoal", "terminal", "charcoal", "DejaVu Sans Mono", 11, 96, 12, "marta@workbench",
         "~/projects/garden", ["ls --color", "ls --color -d p*"], ls_truth + ["photos plants planting-plan.pdf"])
    grep_lines = ["water-beds.sh:2:# Water the beds for a few minutes each morning",
                  "water-beds.sh:5:for bed in tomatoes herbs lettuce; do",
                  "harvest.csv:1:tomatoes,420", "harvest.csv:4:tomatoes,515"]
    term("xterm-grep-solarized", "terminal", "solarized", "Liberation Mono", 12, 100, 9, "dev@buildbox",
         "~/projects/garden", ["grep -n --color -E 'tomatoes|Water' water-beds.sh harvest.csv"], grep_lines)
    term("xterm-prompt-alone-tango", "terminal", "tango", "DejaVu Sans Mono", 13, 70, 4, "ana@laptop",
         "~/projects/garden", ["cat harvest.csv | sort | uniq -c | sort -rn | head -n 1"],
         ["1 tomatoes,515"])

    def shown_by(command):
        # What the command prints, without colours, as the words it shows.
        return subprocess.run(["bash", "-c", command], cwd=garden, capture_output=True, text=True, check=True,
                              env=dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC")).stdout.splitlines()

    term("xterm-ls-long-tango", "terminal", "tango", "Liberation Mono", 11, 84, 22, "root@server", "~/projects/garden",
         ["ls -l --color"], shown_by("ls -l --color=never"))
    term("xterm-large-charcoal", "terminal", "charcoal", "DejaVu Sans Mono", 20, 70, 8, "marta@workbench",
         "~/projects/garden", ["wc -l harvest.csv config.yaml"], shown_by("wc -l harvest.csv config.yaml"))

    def vim(name, palette, colorscheme, font, points, cols, rows, file, truth_text, highlights=(), crop=None):
        done = os.path.join(work, name + ".done")
        commands = ["set nocompatible", "syntax on", f"colorscheme {colorscheme}", "set background=dark",
                    "set nonumber laststatus=0 noruler noshowmode shortmess+=F noshowcmd", *highlights,
                    "autocmd VimEnter * normal G", f"autocmd VimEnter * call writefile([], '{done}')"]
        vimrc = os.path.join(work, name + ".vim")
        with open(vimrc, "w") as f:
            f.write("\n".join(commands) + "\n")
        args = xterm_args(palette, font, points, cols, rows, "heldout-" + name) + [
            "-e", "vim", "-N", "-u", vimrc, "-i", "NONE", "-n"]
        args.append(os.path.join(garden, file))
        out.append(dict(name=name, ground="editor", title="heldout-" + name, done=done, args=args, crop=crop,
                        truth=[line for line in truth_text.splitlines() if line.strip()]))

    # Grey comments and yellow values after "key:", as dark editor themes show YAML.
    yaml_colours = ["highlight Comment ctermfg=244 cterm=NONE", "highlight yamlPlainScalar ctermfg=221",
                    "highlight yamlInteger ctermfg=221", "highlight yamlBool ctermfg=221",
                    "highlight yamlBlockMappingKey ctermfg=117", "highlight yamlTimestamp ctermfg=221"]
    vim("vim-yaml-dark", "charcoal", "habamax", "DejaVu Sans Mono", 11, 64, len(CONFIG_YAML.splitlines()) + 3,
        "config.yaml", CONFIG_YAML, yaml_colours)
    vim("vim-python-desert", "charcoal", "desert", "Liberation Mono", 12, 72, len(PYTHON_CODE.splitlines()) + 3,
        "harvest.py", PYTHON_CODE)
    vim("vim-shell-elflord", "tango", "elflord", "DejaVu Sans Mono", 12, 72, len(SHELL_CODE.splitlines()) + 3,
        "water-beds.sh", SHELL_CODE)
    return out


def run_on_display(entry, display, out_png, scale_crop):
    env = dict(os.environ, DISPLAY=display)
    if os.path.exists(entry["done"]):
        os.remove(entry["done"])
    proc = subprocess.Popen(entry["args"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        import time
        for _ in range(400):
            if os.path.exists(entry["done"]):
                break
            time.sleep(0.05)
        else:
            raise RuntimeError(f"{entry['name']}: the program never finished drawing")
        time.sleep(1.0)  # the last redraw after the command ends
        window = subprocess.run(["xdotool", "search", "--name", "^" + entry["title"] + "$"], env=env,
                                capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["import", "-window", window, out_png], env=env, check=True)
        if entry["crop"]:
            scale_crop(out_png, entry["crop"], 1)
    finally:
        proc.terminate()
        proc.wait()
