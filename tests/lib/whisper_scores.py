"""Whisper's log-likelihood of given texts as the transcript of given audio:
the scoring half of the Russian judge (tests/lib/russian_judge.py), run in
the judge's own Python environment, where torch and transformers are.

Reads JSON on standard input:
  {"model": "openai/whisper-base", "language": "ru",
   "items": [{"audio": "file of 16 kHz 16-bit mono raw samples",
              "texts": ["кот", "гот", ...]}, ...]}
and writes [[score of each text] for each item] as JSON: the sum of the
decoder's log-probabilities of the text's tokens and of the end of the
transcript, after the prompt of a Russian transcription without timestamps.
The model is loaded by name from the Hugging Face hub (or its local cache).
"""
import json
import sys

import numpy
import torch
from transformers import WhisperForConditionalGeneration, WhisperProcessor

RATE = 16000
BATCH = 4       # audios encoded at once
TEXTS = 32      # texts decoded at once
# A few threads: more only wait on each other on a busy machine, and the
# same count everywhere keeps the sums in the same order.
THREADS = 4


def prompt(tokenizer, language):
    return tokenizer.convert_tokens_to_ids(
        ['<|startoftranscript|>', '<|%s|>' % language, '<|transcribe|>', '<|notimestamps|>'])


def text_scores(model, encoded, start, tokenizer, texts):
    """The log-likelihood of each text given one audio's encoder output."""
    end = tokenizer.eos_token_id
    tokens = [tokenizer.encode(t, add_special_tokens=False) + [end] for t in texts]
    length = max(len(t) for t in tokens)
    # Padded at the end: a causal decoder's earlier positions never see it.
    ids = torch.tensor([start + t[:-1] + [end] * (length - len(t)) for t in tokens])
    with torch.no_grad():
        logits = model(encoder_outputs=(encoded.expand(len(texts), -1, -1),), decoder_input_ids=ids).logits
    logp = torch.log_softmax(logits[:, len(start) - 1:].double(), dim=-1)
    wanted = torch.tensor([t + [end] * (length - len(t)) for t in tokens])
    picked = logp.gather(2, wanted.unsqueeze(2)).squeeze(2)
    counted = torch.tensor([[1.0] * len(t) + [0.0] * (length - len(t)) for t in tokens], dtype=torch.float64)
    return [float(v) for v in (picked * counted).sum(dim=1)]


def main():
    request = json.load(sys.stdin)
    torch.set_num_threads(THREADS)
    torch.manual_seed(0)
    torch.use_deterministic_algorithms(True)
    processor = WhisperProcessor.from_pretrained(request['model'])
    model = WhisperForConditionalGeneration.from_pretrained(request['model']).eval()
    tokenizer = processor.tokenizer
    start = prompt(tokenizer, request.get('language', 'ru'))
    items = request['items']
    # Each audio is encoded once, and all the texts asked of it decoded together.
    texts = {}
    for item in items:
        wanted = texts.setdefault(item['audio'], [])
        wanted.extend(t for t in item['texts'] if t not in wanted)
    scores = {}
    audios = list(texts)
    for first in range(0, len(audios), BATCH):
        batch = audios[first:first + BATCH]
        samples = []
        for path in batch:
            with open(path, 'rb') as f:
                samples.append(numpy.frombuffer(f.read(), dtype='<i2').astype(numpy.float32) / 32768.0)
        features = processor.feature_extractor(samples, sampling_rate=RATE, return_tensors='pt').input_features
        with torch.no_grad():
            encoded = model.model.encoder(features).last_hidden_state
        for k, path in enumerate(batch):
            wanted = texts[path]
            for t in range(0, len(wanted), TEXTS):
                chunk = wanted[t:t + TEXTS]
                for text, score in zip(chunk, text_scores(model, encoded[k:k + 1], start, tokenizer, chunk)):
                    scores[path, text] = score
    json.dump([[scores[item['audio'], t] for t in item['texts']] for item in items], sys.stdout)


if __name__ == '__main__':
    main()
