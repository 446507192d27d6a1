"""Phrase rows of the object descriptions, written by hand, per language.

Rows 1 to 198 (list index + 1); see tools/xp_tables.py.
"""

COLOURS = {
    "en": [["white", "black", "red", "green", "blue", "yellow", "grey", "brown", "amber", "violet", "orange",
            "magenta", "pink"]] * 6,
}
_fr_m = ["blanc", "noir", "rouge", "vert", "bleu", "jaune", "gris", "brun", "ambre", "violet", "orange", "magenta",
         "rose"]
_fr_f = ["blanche", "noire", "rouge", "verte", "bleue", "jaune", "grise", "brune", "ambre", "violette", "orange",
         "magenta", "rose"]
COLOURS["fr"] = [_fr_m, _fr_m, _fr_f, _fr_f, _fr_m, _fr_f]
_de_n = ["weisses", "schwarzes", "rotes", "grünes", "blaues", "gelbes", "graues", "braunes", "bernsteinfarbenes",
         "violettes", "oranges", "magentafarbenes", "rosa"]
_de_d = ["weissem", "schwarzem", "rotem", "grünem", "blauem", "gelbem", "grauem", "braunem", "bernsteinfarbenem",
         "violettem", "orangem", "magentafarbenem", "rosa"]
_de_f = ["weisse", "schwarze", "rote", "grüne", "blaue", "gelbe", "graue", "braune", "bernsteinfarbene", "violette",
         "orange", "magentafarbene", "rosa"]
COLOURS["de"] = [_de_n, _de_d, _de_f, _de_f, _de_n, _de_f]
_it_f = ["bianca", "nera", "rossa", "verde", "blu", "gialla", "grigia", "marrone", "ambra", "viola", "arancione",
         "magenta", "rosa"]
_it_m = ["bianco", "nero", "rosso", "verde", "blu", "giallo", "grigio", "marrone", "ambra", "viola", "arancione",
         "magenta", "rosa"]
COLOURS["it"] = [_it_f, _it_f, _it_f, _it_f, _it_m, _it_m]
COLOURS["es"] = [["blanca", "negra", "roja", "verde", "azul", "amarilla", "gris", "marrón", "ámbar", "violeta",
                  "naranja", "magenta", "rosa"]] * 6

FIXED = {  # rows 1 to 15
    "en": [".", "Abbreviated description:", "light", "a period of", "seconds", "a range of", "miles", "fixed light",
           "fog signal", "daymark", "topmark", "having", "with", "and", "-"],
    "fr": [".", "Description abrégée:", "feu", "une période de", "secondes", "une portée de", "milles", "feu fixe",
           "un signal de brume", "marque de jour", "Voyant", "ayant", "avec", "et", "un"],
    "de": [".", "Kurzbeschreibung:", "Feuer", "alle", "Sekunden", "sichtbar auf", "Meilen", "Festfeuer",
           "Nebelsignal", "Seezeichen", "Toppzeichen", "-", "mit", "-", "-"],
    "it": [".", "Descrizione abbreviata:", "luce", "periodo", "secondi", "portata", "miglia", "luce fissa",
           "segnale da nebbia", "segnalamento diurno", "Miraglio", "-", "con", "e", "di"],
    "es": [".", "Descripción abreviada:", "luz", "periodo de", "segundos", "alcance de", "millas", "luz fija",
           "tipo de señal de niebla", "marca de día", "marca de tope", "habiente", "con", "y", "una"],
}

CHARACTERISTICS = {  # rows 94 to 117
    "en": ["flashing", "long-flashing", "quick-flashing", "very quick-flashing", "ultra quick-flashing", "isophase",
           "occulting", "interrupted quick-flashing", "interrupted very quick-flashing",
           "interrupted ultra quick-flashing", "Morse code", "fixed/flashing", "flashing/long-flashing",
           "occulting/flashing", "fixed/long-flashing", "occulting alternating", "long-flashing alternating",
           "flash alternating", "group alternating", "quick-flashing plus long flashing",
           "very quick-flashing plus long-flashing", "ultra quick-flashing plus long-flashing", "alternating",
           "fixed and alternating flashing"],
    "fr": ["à éclats", "à éclats longs", "scintillant", "scintillant rapide", "scintillant ultra-rapide", "isophase",
           "à occultations", "scintillant discontinu", "scintillant rapide discontinu",
           "scintillant ultra-rapide discontinu", "code Morse", "fixe et à éclats", "à éclats et à éclats longs",
           "à occultations et à éclats", "fixe et à éclats longs", "à occultations alternées",
           "à éclats longs alternés", "à éclats alternés", "à groupes alternés", "scintillant et à éclats longs",
           "scintillant rapide et à éclats longs", "scintillant ultra-rapide et à éclats longs", "alternatif",
           "fixe et à éclats alternés"],
    "de": ["Blitzfeuer", "Blinkfeuer", "Funkelfeuer", "schnelles Funkelfeuer", "ultraschnelles Funkelfeuer",
           "Gleichtaktfeuer", "unterbrochenes Feuer", "unterbrochenes Funkelfeuer",
           "unterbrochenes schnelles Funkelfeuer", "unterbrochenes ultraschnelles Funkelfeuer", "Morsefeuer",
           "Fest- und Blitzfeuer", "Blitz- und Blinkfeuer", "unterbrochenes und Blitzfeuer", "Fest- und Blinkfeuer",
           "unterbrochenes Wechselfeuer", "Blink-Wechselfeuer", "Blitz-Wechselfeuer", "Gruppen-Wechselfeuer",
           "Funkelfeuer und Blinkfeuer", "schnelles Funkelfeuer und Blinkfeuer",
           "ultraschnelles Funkel- und Blinkfeuer", "Wechselfeuer", "Fest- und Blitz-Wechselfeuer"],
    "it": ["lampeggiante", "a lampi lunghi", "scintillante", "scintillante rapida", "scintillante ultrarapida",
           "isofase", "intermittente", "scintillante interrotta", "scintillante rapida interrotta",
           "scintillante ultrarapida interrotta", "codice Morse", "fissa e lampeggiante",
           "lampeggiante e a lampi lunghi", "intermittente e lampeggiante", "fissa e a lampi lunghi",
           "intermittente alternata", "a lampi lunghi alternata", "a lampi alternata", "a gruppi alternata",
           "scintillante e a lampi lunghi", "scintillante rapida e a lampi lunghi",
           "scintillante ultrarapida e a lampi lunghi", "alternata", "fissa e a lampi alternati"],
    "es": ["de destellos", "de destellos largos", "centelleante", "centelleante rápida", "centelleante ultrarrápida",
           "isofase", "de ocultaciones", "centelleante interrumpida", "centelleante rápida interrumpida",
           "centelleante ultrarrápida interrumpida", "de código Morse", "fija y de destellos",
           "de destellos y destellos largos", "de ocultaciones y destellos", "fija y de destellos largos",
           "de ocultaciones alternas", "de destellos largos alternos", "de destellos alternos",
           "de grupos alternos", "centelleante y con destellos largos", "centelleante rápida y destellos largos",
           "centelleante ultrarrápida y destellos largos", "alterna", "fija y de destellos alternos"],
}

FOG = {  # rows 118 to 127
    "en": ["an explosive", "a diaphone as", "a siren as", "a nautophone as", "a reed as", "a tyfon as", "a bell as",
           "a whistle as", "a gong as", "a horn as"],
    "fr": ["explosif", "à diaphone", "à sirène", "à nautophone", "à anche", "à typhon", "à cloche", "à sifflet",
           "à gong", "à corne"],
    "de": ["eines Knallkörpers als", "eines Diaphons als", "einer Sirene als", "eines Nautophons als",
           "einer Zunge als", "eines Typhons als", "einer Glocke als", "einer Pfeife als", "eines Gongs als",
           "eines Horns als"],
    "it": ["a esplosione", "a diafono", "a sirena", "a nautofono", "ad ancia", "a tifone", "a campana", "a fischio",
           "a gong", "a corno"],
    "es": ["de explosión", "de diáfono", "de sirena", "de nautófono", "de lengüeta", "de tifón", "de campana",
           "de silbato", "de gong", "de bocina"],
}

KINDS = {  # rows 128 to 149
    "en": ["cardinal buoy", "installation buoy", "caution buoy", "lateral buoy", "safe water buoy",
           "special purpose buoy", "cardinal beacon", "caution beacon", "lateral beacon", "safe water beacon",
           "special purpose beacon", "North", "East", "South", "West", "dolphin (mooring/warping facility)",
           "deviation dolphin (mooring/warping facility)", "bollard", "tie-up wall (mooring/warping facility)",
           "post or pile (mooring/warping facility)", "chain/wire (mooring/warping facility)", "mooring buoy"],
    "fr": ["bouée cardinale", "bouée d'installation", "bouée de danger isolé", "bouée latérale",
           "bouée d'eaux saines", "bouée spéciale", "balise cardinale", "balise de danger isolé", "balise latérale",
           "balise d'eaux saines", "balise spéciale", "Nord", "Est", "Sud", "Ouest", "duc-d'albe (amarrage)",
           "duc-d'albe de régulation (amarrage)", "bollard", "mur d'amarrage", "poteau ou pieu (amarrage)",
           "chaîne/câble (amarrage)", "bouée de corps-mort"],
    "de": ["Kardinalboje", "Installationsboje", "Einzelgefahrenboje", "Lateralboje", "Ansteuerungsboje",
           "Sonderboje", "Kardinalbake", "Einzelgefahrenbake", "Lateralbake", "Ansteuerungsbake", "Sonderbake",
           "Nord", "Ost", "Süd", "West", "Dalben (Festmacheeinrichtung)", "Deviationsdalben (Festmacheeinrichtung)",
           "Poller", "Festmachermauer (Festmacheeinrichtung)", "Pfahl (Festmacheeinrichtung)",
           "Kette/Draht (Festmacheeinrichtung)", "Festmacheboje"],
    "it": ["boa cardinale", "boa d'installazione", "boa di pericolo isolato", "boa laterale", "boa di acque sicure",
           "boa speciale", "meda cardinale", "meda di pericolo isolato", "meda laterale", "meda di acque sicure",
           "meda speciale", "nord", "est", "sud", "ovest", "briccola (ormeggio)", "briccola di deviazione (ormeggio)",
           "bitta", "muro d'ormeggio", "palo (ormeggio)", "catena/cavo (ormeggio)", "boa d'ormeggio"],
    "es": ["boya cardinal", "boya de instalación", "boya de peligro aislado", "boya lateral",
           "boya de aguas navegables", "boya especial", "baliza cardinal", "baliza de peligro aislado",
           "baliza lateral", "baliza de aguas navegables", "baliza especial", "norte", "este", "sur", "oeste",
           "duque de alba (amarre)", "duque de alba de desvío (amarre)", "bolardo", "muro de amarre",
           "poste o pilote (amarre)", "cadena/cable (amarre)", "boya de amarre"],
}

SHAPES = {  # rows 150 to 164
    "en": ["(nun, i.e.conical shape)", "(can, i.e. cylindrical shape)", "(shape: spherical)", "(shape: pillar)",
           "(shape: spar)", "(shape: barrel)", "(super-buoy)", "(ice buoy)", "(stake, pole, perch or post)",
           "(withy)", "(shape: tower)", "(shape: lattice)", "(shape: pile)", "(shape: cairn)", "(buoyant)"],
    "fr": ["(forme: conique)", "(forme: cylindrique)", "(forme: sphérique)", "(forme: pilier)", "(forme: espar)",
           "(forme: tonneau)", "(super-bouée)", "(bouée de glace)", "(piquet ou perche)", "(balai)", "(forme: tour)",
           "(forme: treillis)", "(forme: pieu)", "(forme: cairn)", "(flottante)"],
    "de": ["(Form: konisch)", "(Form: zylindrisch)", "(Form: kugelförmig)", "(Form: Säule)", "(Form: Spiere)",
           "(Form: Fass)", "(Großboje)", "(Eisboje)", "(Stange oder Pfahl)", "(Busch)", "(Form: Turm)",
           "(Form: Gitter)", "(Form: Pfahl)", "(Form: Steinmal)", "(schwimmend)"],
    "it": ["(forma conica)", "(forma cilindrica)", "(forma sferica)", "(forma a pilastro)", "(forma ad asta)",
           "(forma a botte)", "(super-boa)", "(boa da ghiaccio)", "(palo o pertica)", "(frasca)", "(forma a torre)",
           "(forma a traliccio)", "(forma a palo)", "(forma a cumulo di pietre)", "(galleggiante)"],
    "es": ["(forma: cónica)", "(forma: cilíndrica)", "(forma: esférica)", "(forma: pilar)", "(forma: espeque)",
           "(forma: barril)", "(superboya)", "(boya de hielo)", "(estaca o pértiga)", "(escoba)", "(forma: torre)",
           "(forma: celosía)", "(forma: pilote)", "(forma: mojón)", "(flotante)"],
}

TOPMARKS = {  # rows 165 to 196
    "en": ["; shape: cone, point up", "; shape: cone, point down", "; shape: sphere", "; shape: two spheres",
           "; shape: cylinder (can)", "; shape: board", ", X-shape (St. Andrew's cross)",
           "; shape: upright cross (St George's cross)", "; shape: cube, point up",
           "; shape:two cones, point to point", "; shape: two cones, base to base", "; shape: rhombus (diamond)",
           "; shape: two cones (points upward)", "; shape: two cones (points downward)",
           "; shape: besom, point up (broom or perch)", "; shape: besom, point down (broom or perch)",
           "; shape: flag", "; shape: sphere over rhombus", "; shape: square", "; shape: horizontal rectangle,",
           "; shape: vertical rectangle", "; shape: trapezium, up", "; shape: trapezium, down",
           "triangle, point up", "; shape: triangle, point down", "; shape: circle",
           "; shape: two upright crosses (one over the other)", ", T-shape",
           "; shape: triangle pointing up over a circle", "; shape: upright cross over a circle",
           "; shape: rhombus over a circle", "; shape: circle over a triangle pointing up"],
    "fr": ["; forme: cône, pointe en haut", "; forme: cône, pointe en bas", "; forme: sphère",
           "; forme: deux sphères", "; forme: cylindre", "; forme: panneau", ", forme en X (croix de Saint-André)",
           "; forme: croix droite (croix de Saint-Georges)", "; forme: cube, pointe en haut",
           "; forme: deux cônes pointe contre pointe", "; forme: deux cônes base contre base", "; forme: losange",
           "; forme: deux cônes (pointes en haut)", "; forme: deux cônes (pointes en bas)",
           "; forme: balai, pointe en haut", "; forme: balai, pointe en bas", "; forme: drapeau",
           "; forme: sphère sur losange", "; forme: carré", "; forme: rectangle horizontal",
           "; forme: rectangle vertical", "; forme: trapèze, en haut", "; forme: trapèze, en bas",
           "; forme: triangle, pointe en haut", "; forme: triangle, pointe en bas", "; forme: cercle",
           "; forme: deux croix droites superposées", ", forme en T", "; forme: triangle en haut sur cercle",
           "; forme: croix droite sur cercle", "; forme: losange sur cercle", "; forme: cercle sur triangle"],
    "de": [";Spitzform: Spitze nach oben", "; Form: Kegel, Spitze nach unten", "; Form: Kugel",
           "; Form: zwei Kugeln", "; Form: Zylinder", "; Form: Tafel", ", X-Form (Andreaskreuz)",
           "; Form: aufrechtes Kreuz", "; Form: Würfel, Spitze nach oben", "; Form: zwei Kegel, Spitze an Spitze",
           "; Form: zwei Kegel, Basis an Basis", "; Form: Raute", "; Form: zwei Kegel (Spitzen nach oben)",
           "; Form: zwei Kegel (Spitzen nach unten)", "; Form: Besen, Spitze nach oben",
           "; Form: Besen, Spitze nach unten", "; Form: Flagge", "; Form: Kugel über Raute", "; Form: Quadrat",
           "; Form: waagerechtes Rechteck", "; Form: senkrechtes Rechteck", "; Form: Trapez, oben",
           "; Form: Trapez, unten", "; Form: Dreieck, Spitze nach oben", "; Form: Dreieck, Spitze nach unten",
           "; Form: Kreis", "; Form: zwei aufrechte Kreuze übereinander", ", T-Form",
           "; Form: Dreieck nach oben über Kreis", "; Form: aufrechtes Kreuz über Kreis",
           "; Form: Raute über Kreis", "; Form: Kreis über Dreieck nach oben"],
    "it": ["; forma: cono con punta verso l'alto", "; forma: cono con punta verso il basso", "; forma: sfera",
           "; forma: due sfere", "; forma: cilindro", "; forma: tavola", ", forma a X (croce di Sant'Andrea)",
           "; forma: croce diritta (croce di San Giorgio)", "; forma: cubo con punta verso l'alto",
           "; forma: due coni punta contro punta", "; forma: due coni base contro base", "; forma: rombo",
           "; forma: due coni (punte verso l'alto)", "; forma: due coni (punte verso il basso)",
           "; forma: scopa con punta verso l'alto", "; forma: scopa con punta verso il basso", "; forma: bandiera",
           "; forma: sfera su rombo", "; forma: quadrato", "; forma: rettangolo orizzontale",
           "; forma: rettangolo verticale", "; forma: trapezio verso l'alto", "; forma: trapezio verso il basso",
           "; forma: triangolo con punta in alto", "; forma: triangolo con punta in basso", "; forma: cerchio",
           "; forma: due croci diritte sovrapposte", ", forma a T", "; forma: triangolo in alto su cerchio",
           "; forma: croce diritta su cerchio", "; forma: rombo su cerchio", "; forma: cerchio su triangolo"],
    "es": ["; forma: cono con punta hacia arriba", "; forma: cono con punta hacia abajo", "; forma: esfera",
           "; forma: dos esferas", "; forma: cilindro", "; forma: tablero", ", forma de X (cruz de San Andrés)",
           "; forma: cruz vertical (cruz de San Jorge)", "; forma: cubo con punta hacia arriba",
           "; forma: dos conos punta con punta", "; forma: dos conos base con base", "; forma: rombo",
           "; forma: dos conos (puntas hacia arriba)", "; forma: dos conos (puntas hacia abajo)",
           "; forma: escoba con punta hacia arriba", "; forma: escoba con punta hacia abajo", "; forma: bandera",
           "; forma: esfera sobre rombo", "; forma: cuadrado", "; forma: rectángulo horizontal",
           "; forma: rectángulo vertical", "; forma: trapecio hacia arriba", "; forma: trapecio hacia abajo",
           "; forma: triángulo con punta arriba", "; forma: triángulo con punta abajo", "; forma: círculo",
           "; forma: dos cruces verticales superpuestas", ", forma de T", "; forma: triángulo arriba sobre círculo",
           "; forma: cruz vertical sobre círculo", "; forma: rombo sobre círculo",
           "; forma: círculo sobre triángulo"],
}

NAMES = {"en": "English", "fr": "French", "de": "German", "it": "Italian", "es": "Spanish"}


def _rows(lang):
    rows = list(FIXED[lang])
    for block in COLOURS[lang]:
        rows += block
    rows += CHARACTERISTICS[lang] + FOG[lang] + KINDS[lang] + SHAPES[lang] + TOPMARKS[lang]
    rows += ["Other Info", "Vertical Soundings"]
    return rows


PHRASES = {NAMES[k]: _rows(k) for k in ["en", "fr", "de", "it", "es"]}

# Object classes of the chart engine that the S-57 catalogue does not hold.
EXTRA_CLASSES = {
    "poiwrk": "Wreck (point of interest)",
    "psgiio": "Port services guide site",
    "panpho": "Panoramic photo",
    "addare": "Additional area",
    "annota": "Annotation",
    "builds": "Buildings",
    "c_mast": "Communication mast",
    "enctrf": "Traffic feature",
    "gennav": "General navigation feature",
    "manvre": "Manoeuvring area",
    "restrc": "Restricted zone",
    "roaedg": "Road edge",
    "setlmt": "Settlement limit",
    "trflne": "Traffic line",
    "trnspr": "Transport feature",
    "m_nvpr": "Navigational purpose",
}
