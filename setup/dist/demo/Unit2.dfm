object Form2: TForm2
  Caption = 'Tellwick Demo'
  object Messages: TMemo
    Lines.Strings = (
      'Tellwick demo: hello from a Pascal program.'
      'Each line of this list arrives in the Tellwick window as one message.'
      'Counting: one, two, three.'
      'Texts may hold quotes: ''like these''.'
      'Load Mutewell.dcu instead of Tellwick.dcu and the same calls print nothing.'
      'Tellwick demo: done.')
  end
end
