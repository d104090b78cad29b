# The browser-rendered half of the held-out pictures: each entry is a page of
# HTML and CSS, the window it is shown in, the scale, the part of the screen
# that is captured (CSS pixels; None for the whole window) and the words a
# reader sees there, line by line. Every visible word is in the truth and
# nothing else is: pages are built from the truth lines, one element a line,
# with no wrapping.

import urllib.parse

SANS = "'DejaVu Sans'"
SERIF = "'DejaVu Serif'"
LSANS = "'Liberation Sans'"
LSERIF = "'Liberation Serif'"
NSANS = "'Nimbus Sans'"
MONO = "'DejaVu Sans Mono'"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def lines_html(lines, font, px, colour, gap=1.35, weight="normal", extra=""):
    return "".join(
        f'<div style="font-family:{font};font-size:{px}px;color:{colour};font-weight:{weight};'
        f'line-height:{round(px * gap)}px;white-space:nowrap;{extra}">{esc(line)}</div>'
        for line in lines)


def page(body, background="#ffffff", extra_css=""):
    return ("<!doctype html><html><head><meta charset='utf-8'><style>"
            "html,body{margin:0;padding:0;overflow:hidden}"
            f"body{{background:{background};width:100vw;height:100vh;position:relative}}"
            ".abs{position:absolute;box-sizing:border-box}"
            f"{extra_css}</style></head><body>{body}</body></html>")


def box(x, y, w, h, style, inner):
    return f'<div class="abs" style="left:{x}px;top:{y}px;width:{w}px;height:{h}px;{style}">{inner}</div>'


# Colourful swirls as a plasma screen-saver or a wallpaper draws them: fractal
# noise turned into saturated colour, over a gradient.
def turbulence(freq, octaves, seed, matrix):
    svg = ("<svg xmlns='http://www.w3.org/2000/svg' width='1600' height='1000'>"
           f"<filter id='t'><feTurbulence type='fractalNoise' baseFrequency='{freq}' numOctaves='{octaves}' "
           f"seed='{seed}'/><feColorMatrix values='{matrix}'/></filter>"
           "<rect width='100%' height='100%' filter='url(#t)'/></svg>")
    return "url('data:image/svg+xml," + urllib.parse.quote(svg, safe="") + "')"


PLASMA = (turbulence(0.006, 3, 7, "3 0 0 0 -0.9  0 3 0 0 -0.8  0 0 3 0 -0.6  0 0 0 0 1")
          + ", linear-gradient(120deg,#2b5cff,#ff4f9a 50%,#ffd23d)")
PLASMA2 = (turbulence(0.009, 4, 3, "2.6 0 0 0 -0.6  0 2.6 0 0 -1  0 0 2.6 0 -0.7  0 0 0 0 1")
           + ", linear-gradient(60deg,#00c2a8,#7b3dff)")
BLUE_GREEN = (turbulence(0.008, 3, 11, "0 0 0 0 0.1  0 2.2 0 0 -0.2  0 0 2.4 0 -0.3  0 0 0 0 1")
              + ", linear-gradient(90deg,#2f8fff,#2fe08f)")
DEEP = (turbulence(0.008, 3, 9, "1.2 0 0 0 -0.3  0 0.6 0 0 -0.2  0 0 1.4 0 -0.2  0 0 0 0 1")
        + ", linear-gradient(60deg,#3a1c71,#d76d77)")
WARM = (turbulence(0.01, 3, 5, "2 0 0 0 -0.1  0 1.6 0 0 -0.3  0 0 1 0 -0.3  0 0 0 0 1")
        + ", linear-gradient(0deg,#ff9a3d,#ffe0a0)")
# Something like a landscape photograph: a sky over rough, fine-grained land.
PHOTO = ("linear-gradient(180deg,rgba(120,170,230,1) 0,rgba(190,215,240,1) 38%,rgba(0,0,0,0) 46%), "
         + turbulence(0.05, 5, 21, "0.9 0 0 0 0.15  0.7 0 0 0 0.18  0.4 0 0 0 0.05  0 0 0 0 1"))
PHOTO2 = (turbulence(0.03, 6, 4, "0.6 0.2 0 0 0.05  0.3 0.5 0 0 0.1  0.1 0.2 0.4 0 0.15  0 0 0 0 1"))


def entries():
    out = []

    def add(name, ground, html, size, scale=1, crop=None, truth=()):
        out.append(dict(name=name, ground=ground, html=html, size=size, scale=scale, crop=crop, truth=list(truth)))

    # --- Header bands on gradients, each captured alone -------------------
    def band(name, gradient, lines, font, px, colour, w, scale=1, weight="normal"):
        h = round(len(lines) * px * 1.35 + 2 * px)
        body = box(40, 40, w, h, f"background:{gradient};padding:{px}px {px}px",
                   lines_html(lines, font, px, colour, weight=weight))
        add(name, "gradient", page(body, "#ffffff"), (w + 80, max(h + 80, 300)), scale, (40, 40, w, h), lines)

    band("gradient-blue-green-24", "linear-gradient(90deg,#b9dcff,#b8f0c4)",
         ["Welcome back to your weekly planner", "Three new tasks were added today"], SANS, 24, "#000", 620)
    band("gradient-peach-lilac-24", "linear-gradient(180deg,#ffd7b5,#e5c6ff)",
         ["Your order has shipped from our warehouse", "Track the parcel with the link below"], LSANS, 24, "#000", 600)
    band("gradient-sky-mint-20-2x", "linear-gradient(45deg,#a8e6ff,#c9f7d5)",
         ["Library hours change during the holidays", "Please return borrowed books by Friday"], LSERIF, 20, "#111",
         480, scale=2)
    band("gradient-white-grey-16", "linear-gradient(to bottom,#fefefe,#cfd8e3)",
         ["Account overview", "Last sign in yesterday from a new device",
          "Review your security settings when you can"], NSANS, 16, "#1a1a1a", 420)
    band("gradient-navy-blue-28", "linear-gradient(135deg,#1f1c5c,#3a7bd5)",
         ["Build faster with fewer meetings", "Plans start at nine dollars"], SERIF, 28, "#fff", 600)
    band("gradient-yellow-teal-14-2x", "linear-gradient(270deg,#ffef9f,#7fe0c4)",
         ["Backups run every night at two", "Old copies are kept for thirty days", "Restore any file from the history"],
         SANS, 14, "#202020", 340, scale=2)
    band("gradient-sky-grass-24-2x", "linear-gradient(90deg,#c6e6ff,#c2f0cf)",
         ["Holiday photos are ready to share", "Choose the ones you want to print"], SANS, 24, "#000", 560, scale=2)
    band("gradient-pale-diagonal-22", "linear-gradient(to bottom right,#d4ecff,#d2f5dc 70%,#e9f9d0)",
         ["Two rooms are free next weekend", "Breakfast is served from seven"], LSANS, 22, "#000", 460)
    # Header bands captured tight to their text, as a user drags around a
    # heading: little or no ground above and below the lines.
    def tight(name, gradient, lines, font, px, colour, w, pad, scale=1):
        h = round(len(lines) * px * 1.35 + 2 * pad)
        body = box(40, 40, w, h, f"background:{gradient};padding:{pad}px {pad + 4}px",
                   lines_html(lines, font, px, colour))
        add(name, "gradient", page(body, "#ffffff"), (w + 80, max(h + 80, 300)), scale, (40, 40, w, h), lines)

    tight("gradient-tight-down-24", "linear-gradient(to bottom,#bcdcff,#bdf0c6)",
          ["Sign up for the spring workshop", "Seats are limited to twenty people"], SANS, 24, "#000", 470, 4)
    tight("gradient-tight-across-24", "linear-gradient(to right,#a9d4ff,#a8ecb9)",
          ["Update your contact details", "before the end of the month"], SERIF, 24, "#000", 420, 6)
    tight("gradient-tight-teal-24", "linear-gradient(160deg,#cfe8ff,#b5ead7)",
          ["Meeting notes are in the shared folder", "Comments are welcome until noon"], LSANS, 24, "#000", 470, 2)
    tight("gradient-tight-steel-24", "linear-gradient(to top,#d7e6f5,#c8f0d8)",
          ["Your free trial ends in three days", "Pick a plan to keep your projects"], NSANS, 24, "#111", 440, 8)
    band("gradient-rose-32", "linear-gradient(200deg,#ff9a9e,#fad0c4)",
         ["Summer garden sale", "Seeds and tools for less"], LSANS, 32, "#1b1b1b", 460, weight="bold")

    # --- Radial gradients ------------------------------------------------
    def radial(name, gradient, lines, font, px, colour, w, scale=1):
        h = round(len(lines) * px * 1.35 + 2.4 * px)
        body = box(30, 30, w, h, f"background:{gradient};padding:{round(px * 1.2)}px {px}px",
                   lines_html(lines, font, px, colour))
        add(name, "radial gradient", page(body, "#ffffff"), (w + 60, max(h + 60, 300)), scale, (30, 30, w, h), lines)

    radial("radial-white-blue-22", "radial-gradient(circle at center,#ffffff,#9ad0f5)",
           ["Storage almost full on this laptop", "Move photos to the cloud to free space"], SANS, 22, "#000", 560)
    radial("radial-gold-coral-18-2x", "radial-gradient(ellipse at top left,#fce38a,#f38181)",
           ["Dinner menu for the weekend", "Roasted pumpkin soup with fresh bread", "Apple crumble and vanilla cream"],
           LSANS, 18, "#222", 400, scale=2)
    radial("radial-green-navy-26", "radial-gradient(circle at 80% 20%,#43cea2,#185a9d)",
           ["Join the evening running club", "Every Tuesday near the old harbour"], LSERIF, 26, "#fff", 560)

    radial("radial-violet-dark-24", "radial-gradient(circle at 30% 60%,#6a3093,#1a1a2e 75%)",
           ["Night mode is on", "Screens dim after ten in the evening"], SANS, 24, "#f0f0f0", 520)

    # --- Cards over a plasma, captured with a plain margin ------------------
    def plasma_card(name, ground_css, margin_colour, lines, px, colour, card, scale=1, tight=False, font=SANS):
        card_w = round(max(len(line) for line in lines) * px * 0.62 + 2 * px)
        card_h = round(len(lines) * px * 1.35 + 1.6 * px)
        pw, ph = card_w + 120, card_h + 100
        inner = box(60, 50, card_w, card_h, f"background:{card};padding:{round(px * 0.8)}px {px}px;border-radius:10px",
                    lines_html(lines, font, px, colour))
        body = box(40, 40, pw, ph, f"background:{ground_css};background-size:cover", inner)
        crop = (40 + 60, 40 + 50, card_w, card_h) if tight else (16, 16, pw + 48, ph + 48)
        add(name, "plasma card", page(body, margin_colour), (pw + 80, max(ph + 80, 300)), scale, crop, lines)

    plasma_card("plasma-card-grey-margin-28", PLASMA, "#d6d6d6",
                ["The river flows past the mill", "the lazy cat naps near the river bank", "until the bell rings at noon"],
                28, "#000", "rgba(225,225,225,0.55)")
    plasma_card("plasma-card-white-margin-28", PLASMA2, "#ffffff",
                ["Morning trains leave every hour", "tickets are sold at the station", "and on the travel website"],
                28, "#000", "rgba(235,235,235,0.5)")
    plasma_card("plasma-card-tight-28", PLASMA, "#d6d6d6",
                ["The river flows past the mill", "the lazy cat naps near the river bank", "until the bell rings at noon"],
                28, "#000", "rgba(225,225,225,0.55)", tight=True)
    plasma_card("plasma-card-white-margin-16-2x", PLASMA2, "#ffffff",
                ["Photos from the school trip are online", "Parents can download them until March",
                 "Ask the office for the password"], 16, "#111", "rgba(250,250,250,0.6)", scale=2, font=LSANS)

    # --- Text straight over blurred grounds ------------------------------
    def blurred(name, ground_css, lines, font, px, colour, w, scale=1, blur=14):
        h = round(len(lines) * px * 1.35 + 2 * px)
        # The ground is blurred on a layer of its own, so the text stays sharp.
        ground = box(-40, -40, w + 80, h + 80, f"background:{ground_css};filter:blur({blur}px)", "")
        text = box(0, 0, w, h, f"padding:{px}px", lines_html(lines, font, px, colour))
        body = box(30, 30, w, h, "overflow:hidden", ground + text)
        add(name, "blurred", page(body, "#ffffff"), (w + 60, max(h + 60, 300)), scale, (30, 30, w, h), lines)

    blurred("blurred-blue-green-24", BLUE_GREEN,
            ["Quiet streets and open windows", "the neighbours planted tulips again"], SANS, 24, "#000", 560)
    blurred("blurred-blue-green-three-24-2x", BLUE_GREEN,
            ["Rain is expected in the afternoon", "take an umbrella to the market", "the stalls close at five"],
            NSANS, 24, "#000", 500, scale=2)
    blurred("blurred-warm-18-2x", WARM,
            ["Fresh coffee beans roasted on Monday", "delivered to your door within two days",
             "cancel the subscription at any time"], LSERIF, 18, "#1a1a1a", 420, scale=2)
    blurred("blurred-violet-white-20", DEEP,
            ["Music for long winter evenings", "new songs from twelve young artists"], LSANS, 20, "#fff", 480, blur=18)

    # --- Photographic grounds ---------------------------------------------
    def photo(name, ground_css, lines, font, px, colour, w, text_style, scale=1, weight="normal"):
        h = round(len(lines) * px * 1.35 + 2 * px) + 120
        text = box(px, 90, w - 2 * px, h - 100, text_style, lines_html(lines, font, px, colour, weight=weight))
        body = box(20, 20, w, h, f"background:{ground_css};background-size:cover", text)
        add(name, "photo", page(body, "#ffffff"), (w + 40, max(h + 40, 300)), scale, (20, 20, w, h), lines)

    photo("photo-dark-card-20", PHOTO, ["Mountain paths open again in May", "bring water and sturdy shoes",
                                        "dogs must stay on a lead"], SANS, 20, "#fff", 520,
          "background:rgba(0,0,0,0.5);padding:10px 16px;border-radius:6px")
    photo("photo-shadow-title-30", PHOTO2, ["Autumn in the mountains", "a weekend of quiet walks"], LSANS, 30, "#fff",
          560, "text-shadow:0 1px 3px rgba(0,0,0,0.8);padding:4px", weight="bold")
    photo("photo-light-bar-15-2x", PHOTO, ["Photograph taken at sunrise above the valley",
                                           "shared with kind permission of the author"], SERIF, 15, "#111", 440,
          "background:rgba(255,255,255,0.72);padding:6px 10px", scale=2)

    # --- Buttons ----------------------------------------------------------
    def buttons(name, labels, styles, px, font, scale=1, column=False):
        items = "".join(
            f'<div style="display:{"block" if column else "inline-block"};margin:{"0 0 12px 0" if column else "0 12px 0 0"};'
            f'padding:{round(px * 0.6)}px {px}px;border-radius:{round(px * 0.4)}px;font-family:{font};font-size:{px}px;'
            f'white-space:nowrap;{styles[i % len(styles)]}">{esc(label)}</div>'
            for i, label in enumerate(labels))
        w = 560 if not column else 260
        h = 80 if not column else len(labels) * round(px * 2.2 + 12) + 24
        body = box(30, 30, w, h, "background:#f4f5f7;padding:20px", items)
        add(name, "button", page(body, "#ffffff"), (w + 60, max(h + 60, 300)), scale, (30, 30, w, h),
            [" ".join(labels)])

    buttons("buttons-row-14", ["Save changes", "Cancel", "Delete account", "Learn more"],
            ["background:#1a73e8;color:#fff", "border:1px solid #9aa0a6;color:#3c4043;background:#fff",
             "background:#d93025;color:#fff", "color:#1a73e8;text-decoration:underline"], 14, SANS)
    buttons("buttons-row-13-2x", ["Sign in", "Create account", "Forgot password", "Continue with email"],
            ["background:#0b57d0;color:#fff", "background:#e8f0fe;color:#0b57d0", "color:#5f6368",
             "background:#188038;color:#fff"], 13, LSANS, scale=2)
    buttons("buttons-column-16", ["Download report", "Share with team", "Schedule review", "Archive project"],
            ["background:#2e7d32;color:#fff;border-radius:18px", "background:#6a1b9a;color:#fff;border-radius:18px",
             "background:#ef6c00;color:#fff;border-radius:18px", "background:#455a64;color:#fff;border-radius:18px"],
            16, NSANS, column=True)

    buttons("buttons-dark-15", ["Accept all", "Reject", "Customise choices"],
            ["background:#8ab4f8;color:#202124", "border:1px solid #5f6368;color:#e8eaed", "color:#8ab4f8"], 15, SANS)
    out[-1]["html"] = out[-1]["html"].replace("background:#f4f5f7", "background:#202124")

    # --- Tables -----------------------------------------------------------
    def table(name, rows, font, px, head_style, row_styles, w, scale=1, grid="#dadce0"):
        cells = []
        for r, row in enumerate(rows):
            style = head_style if r == 0 else row_styles[(r - 1) % len(row_styles)]
            tds = "".join(f'<td style="border:1px solid {grid};padding:4px 10px;white-space:nowrap">{esc(c)}</td>'
                          for c in row)
            cells.append(f'<tr style="{style}">{tds}</tr>')
        html = (f'<table style="border-collapse:collapse;font-family:{font};font-size:{px}px;background:#fff">'
                + "".join(cells) + "</table>")
        h = len(rows) * round(px * 1.25 + 10) + 30
        body = box(20, 20, w, h, "background:#fff;padding:12px", html)
        add(name, "table", page(body, "#ffffff"), (w + 40, max(h + 40, 300)), scale, (20, 20, w, h),
            [" ".join(row) for row in rows])

    table("table-sales-13", [["Region", "Manager", "Sales", "Change"], ["North", "Alice Moreau", "12,480", "+4.2%"],
                             ["South", "Daniel Okafor", "9,315", "-1.8%"], ["East", "Priya Raman", "15,902", "+7.5%"],
                             ["West", "Tomas Berg", "8,044", "+0.9%"], ["Central", "Mei Lin", "11,276", "-3.1%"]],
          LSANS, 13, "background:#e8eaed;font-weight:bold;color:#202124", ["color:#202124"], 460)
    table("table-stock-12-2x", [["Item", "Shelf", "Count", "Ordered"], ["Pencils", "A3", "240", "Monday"],
                                ["Notebooks", "B1", "86", "Tuesday"], ["Staplers", "C2", "14", "Friday"],
                                ["Envelopes", "A1", "530", "Monday"], ["Markers", "B4", "65", "Thursday"]],
          SANS, 12, "background:#2f3e4e;color:#fff;font-weight:bold", ["background:#fff;color:#222",
                                                                        "background:#f1f4f8;color:#222"], 380, scale=2)

    sheet = [["", "A", "B", "C", "D"], ["1", "Month", "Visitors", "Orders", "Returns"],
             ["2", "January", "4,210", "318", "12"], ["3", "February", "3,987", "297", "9"],
             ["4", "March", "5,102", "401", "15"], ["5", "Total", "13,299", "1,016", "36"]]
    table("table-spreadsheet-11", sheet, LSANS, 11, "background:#f8f9fa;color:#5f6368;text-align:center",
          ["color:#000"], 400, grid="#c0c0c0")

    # --- Dark mode --------------------------------------------------------
    def dark(name, blocks, w, h, scale=1, background="#202124"):
        inner = "".join(lines_html(lines, font, px, colour, extra=f"margin-bottom:{gap}px")
                        for lines, font, px, colour, gap in blocks)
        body = box(0, 0, w, h, f"background:{background};padding:24px", inner)
        add(name, "dark mode", page(body, background), (max(w, 400), max(h, 300)), scale, (0, 0, w, h),
            [line for block in blocks for line in block[0]])

    dark("dark-settings-16", [(["Notifications"], SANS, 20, "#e8eaed", 14),
                               (["Show previews on the lock screen"], SANS, 16, "#e8eaed", 2),
                               (["Messages stay hidden until you unlock"], SANS, 13, "#9aa0a6", 14),
                               (["Play a sound for new mail"], SANS, 16, "#e8eaed", 2),
                               (["Choose the sound in system settings"], SANS, 13, "#9aa0a6", 14),
                               (["Manage blocked senders"], SANS, 14, "#8ab4f8", 0)], 520, 300)
    dark("dark-card-14-2x", [(["Weekly summary"], LSANS, 18, "#f1f3f4", 10),
                              (["You walked nine kilometres more than last week", "Sleep was steady at seven hours",
                                "Keep going to reach your monthly goal"], LSANS, 14, "#bdc1c6", 10),
                              (["View details"], LSANS, 14, "#81c995", 0)], 420, 220, scale=2, background="#1b1d22")
    dark("dark-footer-11", [(["About this site", "Privacy and cookies", "Terms of use", "Contact the editors"],
                             SANS, 11, "#a0a4aa", 2),
                            (["Copyright 2026 Harbour Press and its writers"], SANS, 11, "#7f848b", 0)], 360, 130,
         background="#121316")

    # --- Dialogs ----------------------------------------------------------
    def dialog(name, title, message, buttons_, scale=1, dark_title=False):
        title_style = "background:#2d3748;color:#fff" if dark_title else "color:#202124"
        btns = "".join(f'<span style="display:inline-block;margin-left:10px;padding:7px 16px;border-radius:4px;'
                       f'{"background:#1a73e8;color:#fff" if i == len(buttons_) - 1 else "color:#1a73e8"}">{esc(b)}</span>'
                       for i, b in enumerate(buttons_))
        dlg = (f'<div style="font-family:{LSANS};font-size:18px;font-weight:bold;padding:14px 20px;{title_style}">'
               f'{esc(title)}</div>'
               + lines_html(message, LSANS, 14, "#3c4043", extra="padding:0 20px")
               + f'<div style="text-align:right;padding:16px 20px;font-family:{LSANS};font-size:14px">{btns}</div>')
        h = 60 + len(message) * 19 + 70
        # The page behind is dimmed to a plain grey around the dialog.
        body = (box(0, 0, 700, 460, "background:rgba(60,60,60,0.72)", "")
                + box(150, 120, 400, h, "background:#fff;border-radius:8px;box-shadow:0 4px 20px rgba(0,0,0,0.4);"
                      "overflow:hidden", dlg))
        add(name, "dialog", page(body, "#ffffff"), (700, 460), scale, (120, 95, 460, h + 50),
            [title] + message + [" ".join(buttons_)])

    dialog("dialog-discard-14", "Discard unsaved changes?",
           ["Your edits to the draft will be lost.", "This cannot be undone."], ["Keep editing", "Discard"])
    dialog("dialog-update-14-2x", "Update available",
           ["Version 4.2 fixes printing problems", "and makes startup faster."], ["Later", "Restart now"], scale=2,
           dark_title=True)

    # --- Small print -------------------------------------------------------
    def small(name, lines, font, px, colour, background, w):
        h = round(len(lines) * px * 1.4 + 24)
        body = box(20, 20, w, h, f"background:{background};padding:12px", lines_html(lines, font, px, colour, 1.4))
        add(name, "small text", page(body, "#ffffff"), (w + 40, 300), 1, (20, 20, w, h), lines)

    small("small-caption-11", ["Figure 3. Rainfall in the valley over ten years.",
                               "Source: regional weather office, 2025."], SANS, 11, "#555", "#f5f5f5", 330)
    small("small-serif-12", ["Printed on recycled paper in a small workshop.", "Shipping is free for members."],
          LSERIF, 12, "#000", "#ffffff", 300)
    small("small-note-11", ["Note: the office is closed on public holidays.", "Call the front desk for urgent help."],
          NSANS, 11, "#333", "#fff7c2", 300)

    # --- Whole pages -------------------------------------------------------
    def whole(name, body, size, truth, scale=1, background="#ffffff"):
        add(name, "web page", page(body, background), size, scale, None, truth)

    article_par = ["Cities across the coast have started planting small forests in empty lots.",
                   "The young trees cool the streets in summer and give birds a place to rest.",
                   "Volunteers water them every evening during the first two dry seasons.",
                   "After three years the forests need almost no care at all."]
    side = ["Most read", "How to start a balcony garden", "Ten quiet parks to visit", "Why bees need old walls"]
    body = (box(0, 0, 1100, 120, "background:linear-gradient(100deg,#134e5e,#71b280);padding:22px 40px",
                lines_html(["Green City Journal"], SERIF, 32, "#fff", weight="bold")
                + lines_html(["News Gardens Climate Events"], SANS, 15, "#e6f4ea", extra="word-spacing:18px;margin-top:8px"))
            + box(40, 150, 700, 300, "", lines_html(["Tiny forests grow in the middle of town"], SERIF, 26, "#111")
                  + lines_html(article_par, LSERIF, 16, "#222", 1.6, extra="margin-top:6px"))
            + box(780, 150, 280, 200, "background:#f1f3f4;border-radius:8px;padding:16px",
                  lines_html(side[:1], SANS, 16, "#111", weight="bold") + lines_html(side[1:], SANS, 14, "#1a0dab", 1.7))
            + box(40, 480, 700, 60, "", '<span style="display:inline-block;background:#188038;color:#fff;padding:10px 20px;'
                  f'border-radius:4px;font:15px {SANS}">Subscribe to the newsletter</span>')
            + box(0, 700, 1100, 60, "background:#e9ecef;padding:18px 40px",
                  lines_html(["Green City Journal is written by readers and volunteers."], SANS, 12, "#555")))
    whole("page-article-1x", body, (1100, 760),
          ["Green City Journal", "News Gardens Climate Events", "Tiny forests grow in the middle of town"]
          + article_par + side + ["Subscribe to the newsletter",
                                  "Green City Journal is written by readers and volunteers."])

    cards = [("Open tickets", "148"), ("Answered today", "62"), ("Waiting for reply", "17")]
    nav = ["Overview", "Tickets", "Customers", "Reports", "Settings"]
    rows = [["Printer offline on floor two", "High", "Open"], ["Password reset for new staff", "Low", "Closed"],
            ["Slow network in the library", "Medium", "Open"]]
    body = (box(0, 0, 200, 700, "background:#171a1f;padding:24px 20px",
                lines_html(["Helpdesk"], SANS, 20, "#ffffff", weight="bold", extra="margin-bottom:20px")
                + lines_html(nav, SANS, 15, "#aeb4bd", 2.2))
            + "".join(box(230 + i * 250, 30, 230, 110, "background:#23272f;border-radius:10px;padding:16px",
                          lines_html([label], SANS, 14, "#9aa3ad") + lines_html([value], SANS, 32, "#f5f6f7",
                                                                                   weight="bold"))
                      for i, (label, value) in enumerate(cards))
            + box(230, 170, 730, 200, "background:#23272f;border-radius:10px;padding:16px",
                  lines_html(["Recent tickets"], SANS, 17, "#f5f6f7", extra="margin-bottom:10px")
                  + "".join(f'<div style="display:flex;font:14px {SANS};color:#d5d9de;line-height:32px;'
                            f'border-top:1px solid #333a44"><span style="width:420px">{esc(r[0])}</span>'
                            f'<span style="width:140px;color:#f2b84b">{esc(r[1])}</span>'
                            f'<span style="color:#7ccf8a">{esc(r[2])}</span></div>' for r in rows)))
    whole("page-dashboard-dark-1x", body, (1000, 420),
          ["Helpdesk"] + nav + [f"{a} {b}" for a, b in cards] + ["Recent tickets"] + [" ".join(r) for r in rows],
          background="#111317")

    hero = ["Plan trips with friends", "Share one calendar and split the costs"]
    feats = ["Free for groups of up to six people", "Works offline on the train", "No advertising ever"]
    body = (box(0, 0, 700, 230, "background:radial-gradient(circle at 30% 40%,#ffe29f,#ffa99f 60%,#ff719a);"
                "padding:40px 40px", lines_html(hero[:1], LSANS, 30, "#2b1b17", weight="bold")
                + lines_html(hero[1:], LSANS, 17, "#3b2a25", extra="margin-top:8px")
                + '<div style="margin-top:22px"><span style="background:#2b1b17;color:#fff;padding:10px 18px;'
                  f'border-radius:22px;font:15px {LSANS}">Get started</span>'
                  f'<span style="margin-left:14px;color:#2b1b17;font:15px {LSANS}">See pricing</span></div>')
            + box(40, 260, 620, 150, "background:#fff;border:1px solid #e0e0e0;border-radius:10px;padding:18px 22px",
                  lines_html(["Why people like it"], LSERIF, 19, "#222", extra="margin-bottom:6px")
                  + lines_html(feats, LSANS, 14, "#444", 1.7)))
    whole("page-landing-2x", body, (700, 440), hero + ["Get started See pricing", "Why people like it"] + feats,
          scale=2, background="#fafafa")

    labels = [("Full name", "Jane Doe"), ("Email address", "jane@example.org"), ("Phone number", "optional")]
    form = "".join(f'<div style="margin-bottom:14px">{lines_html([label], SANS, 13, "#3c4043")}'
                   f'<div style="border:1px solid #c4c7c5;border-radius:4px;padding:8px 10px;width:340px;'
                   f'font:15px {SANS};color:#80868b">{esc(hint)}</div></div>' for label, hint in labels)
    body = (box(0, 0, 900, 60, "background:#fff;border-bottom:1px solid #e0e0e0;padding:16px 30px",
                lines_html(["Volunteer sign up"], SANS, 20, "#202124"))
            + box(30, 90, 420, 330, "", form
                  + f'<span style="display:inline-block;background:#1a73e8;color:#fff;padding:9px 22px;border-radius:4px;'
                    f'font:14px {SANS}">Send form</span>'
                    f'<span style="margin-left:16px;color:#1a73e8;font:14px {SANS}">Clear</span>')
            + box(500, 90, 360, 170, "background:#e8f0fe;border-radius:8px;padding:16px",
                  lines_html(["We meet on the first Saturday", "of every month at the town hall.",
                              "Children are welcome too."], NSANS, 15, "#174ea6", 1.6)))
    whole("page-form-1x", body, (900, 460),
          ["Volunteer sign up"] + [f"{a} {b}" for a, b in labels]
          + ["Send form Clear", "We meet on the first Saturday", "of every month at the town hall.",
             "Children are welcome too."], background="#f8f9fa")
    return out
